#pragma once

#include "ConfigProgressDialog.h"
#include "MessagePopup.h"
#include "PopupHost.h"
#include "WaitPopup.h"
#include "WaitTexts.h"

#include <QStringList>

#include <memory>

// The program's one message popup, wait popup and configuring dialog, shared
// by every window. Each window is made when it is first needed.
class ShellPopups : public PopupHost {
public:
    ShellPopups(PopupState& state, TimerHostFactory& timers, QWidget* parent);
    ~ShellPopups() override;

    MessagePopup& Message();
    WaitPopup& Wait();
    ConfigProgressDialog& Config();
    // The last messages shown, and the reasons given beside them, with the
    // time: what a support report tells.
    void NoteMessage(const QString& text);
    const QStringList& RecentMessages() const { return recentMessages_; }

protected:
    void OpenMessageWindow(const Notice& notice) override;
    void HideMessageWindow() override;
    void OpenWaitWindow(WaitFamily family, int step) override;
    void RefreshWaitWindow(WaitFamily family, int step) override
    {
        Wait().Refresh(WaitText(family, step));
    }
    void HideWaitWindow() override;

private:
    TimerHostFactory& timers_;
    QWidget* parent_;
    std::unique_ptr<MessagePopup> message_;
    std::unique_ptr<WaitPopup> wait_;
    std::unique_ptr<ConfigProgressDialog> config_;
    QStringList recentMessages_;
};
