/*
 * This keeps the state of the message and the wait notice, and leaves showing them to the subclass
 * hooks. Each message arms a close timer, and each close runs the actions queued for it.
 */
#include "Notices.h"

Notices::Notices(TimerHostFactory& timers)
    : timers_(timers.CreateTimerHost()), messageClose_(*timers_, [this] { CloseMessage(); })
{
}

Notices::~Notices() = default;

void Notices::ShowMessage(const Notice& notice, MessageLength length,
                          std::function<void()> afterClose)
{
    if (afterClose)
        afterMessage_.push_back(std::move(afterClose));
    // The timer restarts on each show, so a second message moves the close to its own length from
    // now.
    messageClose_.Start(MessageMs(length));
    notice_ = notice;
    messageShown_ = true;
    PresentMessage(notice);
}

void Notices::CloseMessage()
{
    messageClose_.Stop();
    messageShown_ = false;
    WithdrawMessage();
    // An action may show the next message; it then waits for that one.
    const auto actions = std::exchange(afterMessage_, {});
    for (const auto& action : actions)
        action();
}

void Notices::OpenWait(WaitFamily family)
{
    // A second open only changes the verb, and a single CloseWait closes the notice however many
    // opens came before.
    if (waitShown_) {
        UpdateWait(family);
        return;
    }
    waitShown_ = true;
    PresentWait(family);
}

void Notices::CloseWait()
{
    waitShown_ = false;
    WithdrawWait();
}

void Notices::Explain(const QString& reason, LinkNeed need)
{
    if (explain_)
        explain_(reason, need);
}
