#pragma once

#include "PopupHost.h"

// Popups without windows: they close on their own timers, as on screen.
class SilentPopups : public PopupHost {
public:
    using PopupHost::PopupHost;

protected:
    void OpenMessageWindow(const Notice&) override {}
    void HideMessageWindow() override {}
    void OpenWaitWindow(WaitFamily) override {}
    void RefreshWaitWindow(WaitFamily) override {}
    void HideWaitWindow() override {}
};
