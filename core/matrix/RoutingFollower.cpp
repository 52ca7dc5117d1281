#include "RoutingFollower.h"

#include "MatrixEngine.h"

RoutingFollower::RoutingFollower(MatrixEngine& engine)
    : engine_(engine), poll_(engine.Timers(), [this] { Poll(); })
{
    QObject::connect(&engine_, &LinkEngine::operationEnded, &engine_,
                     [this](const Outcome& outcome) { OnEnded(outcome); });
}

void RoutingFollower::SetFollowing(bool on)
{
    following_ = on;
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
    const bool reading = Read();
    if (paused_ && reading) {
        paused_ = false;
        Arm();
    }
    return reading;
}

void RoutingFollower::OnEnded(const Outcome& outcome)
{
    // A press refused meanwhile is not the end of the read.
    if (!polling_ || outcome.kind == OutcomeKind::Busy)
        return;
    polling_ = false;
    if (outcome.kind == OutcomeKind::TimedOut) {
        paused_ = true;
        Arm();
    }
}

bool RoutingFollower::Read()
{
    const LinkState& state = engine_.State();
    const bool linkUp = state.IsTcp() ? state.tcpLinkOpen && state.sockConnected
                                      : state.comConnected && engine_.MatrixLink().IsSerialOpen();
    if (!linkUp || engine_.routing_.busy || engine_.Notifications().MessageShown() ||
        engine_.Notifications().WaitShown())
        return false;
    engine_.ReadRouting();
    return true;
}

void RoutingFollower::Poll()
{
    // A turn that finds a read under way leaves it as it is; a read that
    // ends at once has told OnEnded so by the time Read returns.
    const bool wasPolling = polling_;
    polling_ = true;
    if (!Read())
        polling_ = wasPolling;
    Arm();
}
