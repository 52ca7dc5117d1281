#pragma once

#include "ConfigProgressDialog.h"
#include "MessagePopup.h"
#include "PopupHost.h"
#include "WaitPopup.h"

// The program's one message popup, wait popup and configuring dialog, shared
// by every window.
class ShellPopups : public PopupHost {
public:
    ShellPopups(PopupState& state, TimerHostFactory& timers, QWidget* parent);

    MessagePopup& Message() { return message_; }
    WaitPopup& Wait() { return wait_; }
    ConfigProgressDialog& Config() { return config_; }

protected:
    void OpenMessageWindow(const QString& text) override;
    void HideMessageWindow() override { message_.hide(); }
    void OpenWaitWindow(const QString& text) override;
    void RefreshWaitWindow(const QString& text) override { wait_.Refresh(text); }
    void HideWaitWindow() override { wait_.hide(); }

private:
    MessagePopup message_;
    WaitPopup wait_;
    ConfigProgressDialog config_;
};
