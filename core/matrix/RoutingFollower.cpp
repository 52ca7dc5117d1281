#include "RoutingFollower.h"

#include "MatrixEngine.h"

RoutingFollower::RoutingFollower(MatrixEngine& page)
    : page_(page), poll_(page.Timers(), [this] { Poll(); })
{
}

void RoutingFollower::SetFollowing(bool on)
{
    following_ = on;
    Arm();
}

void RoutingFollower::SetShown(bool shown)
{
    shown_ = shown;
    Arm();
}

void RoutingFollower::Arm()
{
    // Nothing runs while it could not read: no timer, no wake-up.
    if (following_ && shown_)
        poll_.Start(kPollMs);
    else
        poll_.Stop();
}

bool RoutingFollower::ReadIfIdle()
{
    const LinkState& state = page_.State();
    const bool linkUp = state.IsTcp() ? state.tcpLinkOpen && state.sockConnected
                                      : state.comConnected && page_.PageLink().IsSerialOpen();
    if (!linkUp || page_.routing_.busy || page_.Popups().State().popupShown ||
        page_.Popups().State().waitShown)
        return false;
    page_.ReadRouting();
    return true;
}

void RoutingFollower::Poll()
{
    ReadIfIdle();
    Arm();
}
