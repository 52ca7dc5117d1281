#pragma once

#include "ConfigProgressDialog.h"
#include "MessagePopup.h"
#include "MessageTimes.h"
#include "Notices.h"
#include "PopupState.h"
#include "WaitPopup.h"
#include "WaitTexts.h"

#include <QStringList>

#include <memory>

// The program's one message popup, wait popup and configuring dialog, shared
// by every window. Each window is made when it is first needed. The wait
// popup animates its dots every 500 ms with the step every page shares.
class ShellPopups : public Notices {
public:
    static constexpr int kWaitAnimationMs = 500;

    ShellPopups(PopupState& state, TimerHostFactory& timers, QWidget* parent);
    ~ShellPopups() override;

    PopupState& State() { return state_; }

    MessagePopup& Message();
    WaitPopup& Wait();
    ConfigProgressDialog& Config();
    // The last messages shown, and the reasons given beside them, with the
    // time: what a support report tells.
    void NoteMessage(const QString& text);
    const QStringList& RecentMessages() const { return recentMessages_; }

protected:
    int MessageMs(MessageLength length) const override { return MessageTimes::Of(length); }
    void PresentMessage(const Notice& notice) override;
    void WithdrawMessage() override;
    void PresentWait(WaitFamily family) override;
    void UpdateWait(WaitFamily family) override;
    void WithdrawWait() override;

private:
    void AnimateWait();

    PopupState& state_;
    TimerHostFactory& timers_;
    std::unique_ptr<TimerHost> animationTimers_;
    Timer waitAnimation_;
    WaitFamily waitFamily_ = WaitFamily::PleaseWait;
    QWidget* parent_;
    std::unique_ptr<MessagePopup> message_;
    std::unique_ptr<WaitPopup> wait_;
    std::unique_ptr<ConfigProgressDialog> config_;
    QStringList recentMessages_;
};
