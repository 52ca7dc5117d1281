#include "ShellPopups.h"

#include "NoticeTexts.h"

#include <QTime>

ShellPopups::ShellPopups(PopupState& state, TimerHostFactory& timers, QWidget* parent)
    : PopupHost(state, timers), timers_(timers), parent_(parent)
{
}

ShellPopups::~ShellPopups() = default;

MessagePopup& ShellPopups::Message()
{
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

void ShellPopups::OpenMessageWindow(const Notice& notice)
{
    Message().Open(NoticeText(notice), State().mainClientRect);
    NoteMessage(NoticeText(notice));
}

void ShellPopups::NoteMessage(const QString& text)
{
    constexpr qsizetype kKept = 20;
    recentMessages_ << QTime::currentTime().toString(QStringLiteral("HH:mm:ss ")) + text;
    if (recentMessages_.size() > kKept)
        recentMessages_.removeFirst();
}

void ShellPopups::HideMessageWindow()
{
    if (message_)
        message_->hide();
}

void ShellPopups::OpenWaitWindow(WaitFamily family, int step)
{
    Wait().Open(WaitText(family, step), State().mainClientRect);
}

void ShellPopups::HideWaitWindow()
{
    if (wait_)
        wait_->hide();
}
