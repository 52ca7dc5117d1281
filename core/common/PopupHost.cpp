#include "PopupHost.h"

PopupHost::PopupHost(PopupState& state, TimerHostFactory& timers)
    : state_(state), timers_(timers.CreateTimerHost()),
      messageClose_(*timers_, [this] { CloseMessage(); }),
      waitAnimation_(*timers_, [this] { AnimateWait(); })
{
}

PopupHost::~PopupHost() = default;

void PopupHost::ShowMessage(const Notice& notice, int ms, std::function<void()> afterClose)
{
    if (afterClose)
        afterMessage_.push_back(std::move(afterClose));
    messageClose_.Start(ms);
    state_.notice = notice;
    state_.popupShown = true;
    OpenMessageWindow(notice);
}

void PopupHost::CloseMessage()
{
    messageClose_.Stop();
    state_.popupShown = false;
    HideMessageWindow();
    // An action may show the next message; it then waits for that one.
    const auto actions = std::exchange(afterMessage_, {});
    for (const auto& action : actions)
        action();
}

void PopupHost::OpenWait(WaitFamily family)
{
    waitFamily_ = family;
    waitAnimation_.Start(kWaitAnimationMs);
    if (state_.waitShown) {
        RefreshWaitWindow(family, kWaitSteps);
        return;
    }
    state_.waitShown = true;
    OpenWaitWindow(family, kWaitSteps);
}

void PopupHost::CloseWait()
{
    waitAnimation_.Stop();
    state_.waitShown = false;
    HideWaitWindow();
}

void PopupHost::Explain(const QString& reason)
{
    if (explain_)
        explain_(reason);
}

void PopupHost::AnimateWait()
{
    state_.animStep = NextWaitStep(state_.animStep);
    RefreshWaitWindow(waitFamily_, state_.animStep);
    waitAnimation_.Start(kWaitAnimationMs);
}
