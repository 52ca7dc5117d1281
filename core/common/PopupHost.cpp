/*
 * Tracks whether the message popup and the wait popup are open, and leaves the drawing to a
 * subclass's window hooks. ShowMessage queues actions to run after the close. CloseMessage hides
 * the window and then runs those actions, whether its timer or a caller closes it.
 */
#include "PopupHost.h"

PopupHost::PopupHost(TimerHostFactory& timers)
    : timers_(timers.CreateTimerHost()), messageClose_(*timers_, [this] { CloseMessage(); })
{
}

PopupHost::~PopupHost() = default;

void PopupHost::ShowMessage(const Notice& notice, int ms, std::function<void()> afterClose)
{
    if (afterClose)
        afterMessage_.push_back(std::move(afterClose));
    // Restarting the timer makes the close count from this call, even when a popup is already
    // open.
    messageClose_.Start(ms);
    notice_ = notice;
    messageShown_ = true;
    OpenMessageWindow(notice);
}

void PopupHost::CloseMessage()
{
    messageClose_.Stop();
    messageShown_ = false;
    HideMessageWindow();
    // An action may show the next message; it then waits for that one.
    const auto actions = std::exchange(afterMessage_, {});
    for (const auto& action : actions)
        action();
}

void PopupHost::OpenWait(WaitFamily family)
{
    // An open wait window is refreshed with the new family rather than opened a second time.
    if (waitShown_) {
        RefreshWaitWindow(family);
        return;
    }
    waitShown_ = true;
    OpenWaitWindow(family);
}

void PopupHost::CloseWait()
{
    waitShown_ = false;
    HideWaitWindow();
}

void PopupHost::Explain(const QString& reason)
{
    if (explain_)
        explain_(reason);
}
