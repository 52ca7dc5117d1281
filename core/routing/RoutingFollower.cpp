/*
 * Reads the routing again on request and, while following, on a poll timer. Arm runs after each
 * change of following_, watched_ or paused_, and runs the timer only while all three allow it.
 * Read is the one gate, checking the link, busy and both notices before asking the engine. A
 * polled read that times out sets paused_; ReadIfIdle, SetWatched(true) and SetFollowing clear it.
 */
#include "RoutingFollower.h"

#include "RoutingEngine.h"

RoutingFollower::RoutingFollower(RoutingEngine& engine)
    : engine_(engine), poll_(engine.Timers(), [this] { Poll(); })
{
}

void RoutingFollower::SetFollowing(bool on)
{
    following_ = on;
    // Turning following on or off clears a pause.
    paused_ = false;
    Arm();
}

void RoutingFollower::SetWatched(bool watched)
{
    watched_ = watched;
    if (watched)
        paused_ = false;
    Arm();
}

void RoutingFollower::Arm()
{
    // Nothing runs while it could not read: no timer, no wake-up.
    if (following_ && watched_ && !paused_)
        poll_.Start(kPollMs);
    else
        poll_.Stop();
}

bool RoutingFollower::ReadIfIdle()
{
    const bool reading = Read() != nullptr;
    // A request that does start a read resumes polling after a pause.
    if (paused_ && reading) {
        paused_ = false;
        Arm();
    }
    return reading;
}

void RoutingFollower::OnPolled(const Outcome& outcome)
{
    if (outcome.kind == OutcomeKind::TimedOut) {
        paused_ = true;
        Arm();
    }
}

std::shared_ptr<RoutingAnswer> RoutingFollower::Read()
{
    const LinkState& state = engine_.State();
    // Over TCP the link must be open with the socket connected. Over serial, the port must be both
    // connected and open.
    const bool linkUp = state.IsTcp() ? state.tcpLinkOpen && state.sockConnected
                                      : state.comConnected && engine_.MatrixLink().IsSerialOpen();
    if (!linkUp || engine_.routing_.busy || engine_.Notifications().MessageShown() ||
        engine_.Notifications().WaitShown())
        return nullptr;
    return engine_.ReadRouting();
}

void RoutingFollower::Poll()
{
    // A turn that finds a read under way leaves it as it is.
    if (const auto read = Read())
        read->WhenFinished(&engine_, [this](const Outcome& outcome) { OnPolled(outcome); });
    Arm();
}
