#include "Notices.h"

Notices::Notices(TimerHostFactory& timers)
    : timers_(timers.CreateTimerHost()), messageClose_(*timers_, [this] { CloseMessage(); })
{
}

Notices::~Notices() = default;

void Notices::ShowMessage(const Notice& notice, int ms, std::function<void()> afterClose)
{
    if (afterClose)
        afterMessage_.push_back(std::move(afterClose));
    messageClose_.Start(ms);
    notice_ = notice;
    messageShown_ = true;
    OpenMessageWindow(notice);
}

void Notices::CloseMessage()
{
    messageClose_.Stop();
    messageShown_ = false;
    HideMessageWindow();
    // An action may show the next message; it then waits for that one.
    const auto actions = std::exchange(afterMessage_, {});
    for (const auto& action : actions)
        action();
}

void Notices::OpenWait(WaitFamily family)
{
    if (waitShown_) {
        RefreshWaitWindow(family);
        return;
    }
    waitShown_ = true;
    OpenWaitWindow(family);
}

void Notices::CloseWait()
{
    waitShown_ = false;
    HideWaitWindow();
}

void Notices::Explain(const QString& reason)
{
    if (explain_)
        explain_(reason);
}
