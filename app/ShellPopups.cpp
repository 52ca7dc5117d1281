/*
 * Implements the Notices hooks with three windows, each created lazily under one parent: a message
 * popup, a wait popup whose dots advance on a timer, and a configuring dialog. Every presented
 * message is also logged with its time into a short list that a support report can read.
 */
#include "ShellPopups.h"

#include "NoticeTexts.h"

#include <QTime>

ShellPopups::ShellPopups(PopupState& state, TimerHostFactory& timers, QWidget* parent)
    : Notices(timers), state_(state), timers_(timers), animationTimers_(timers.CreateTimerHost()),
      waitAnimation_(*animationTimers_, [this] { AnimateWait(); }), parent_(parent)
{
}

ShellPopups::~ShellPopups() = default;

MessagePopup& ShellPopups::Message()
{
    // Created on first use; every later call returns the same window.
    if (!message_)
        message_ = std::make_unique<MessagePopup>(parent_);
    return *message_;
}

WaitPopup& ShellPopups::Wait()
{
    if (!wait_)
        wait_ = std::make_unique<WaitPopup>(parent_);
    return *wait_;
}

ConfigProgressDialog& ShellPopups::Config()
{
    if (!config_)
        config_ = std::make_unique<ConfigProgressDialog>(State(), timers_, parent_);
    return *config_;
}

void ShellPopups::PresentMessage(const Notice& notice)
{
    Message().Open(NoticeText(notice), State().mainClientRect);
    NoteMessage(NoticeText(notice));
}

void ShellPopups::NoteMessage(const QString& text)
{
    constexpr qsizetype kKept = 20;
    // Entries are "HH:mm:ss " followed by the text. Only the newest 20 are kept, so the 21st entry
    // pushes out the oldest.
    recentMessages_ << QTime::currentTime().toString(QStringLiteral("HH:mm:ss ")) + text;
    if (recentMessages_.size() > kKept)
        recentMessages_.removeFirst();
}

void ShellPopups::WithdrawMessage()
{
    if (message_)
        message_->hide();
}

void ShellPopups::PresentWait(WaitFamily family)
{
    waitFamily_ = family;
    // The popup opens with the three-dot text; each timer tick then advances the shared animStep.
    waitAnimation_.Start(kWaitAnimationMs);
    Wait().Open(WaitText(family, kWaitSteps), State().mainClientRect);
}

void ShellPopups::UpdateWait(WaitFamily family)
{
    waitFamily_ = family;
    waitAnimation_.Start(kWaitAnimationMs);
    Wait().Refresh(WaitText(family, kWaitSteps));
}

void ShellPopups::AnimateWait()
{
    // animStep lives in PopupState, so every page's wait popup shows the same step. The timer is
    // restarted after each step until WithdrawWait stops it.
    state_.animStep = NextWaitStep(state_.animStep);
    Wait().Refresh(WaitText(waitFamily_, state_.animStep));
    waitAnimation_.Start(kWaitAnimationMs);
}

void ShellPopups::WithdrawWait()
{
    waitAnimation_.Stop();
    // The popup is hidden only if it was ever made, so a withdraw before any wait creates no
    // window.
    if (wait_)
        wait_->hide();
}
