#pragma once

#include "Notices.h"

// Popups without windows: they close on their own timers, as on screen.
class SilentNotices : public Notices {
public:
    using Notices::Notices;

protected:
    void OpenMessageWindow(const Notice&) override {}
    void HideMessageWindow() override {}
    void OpenWaitWindow(WaitFamily) override {}
    void RefreshWaitWindow(WaitFamily) override {}
    void HideWaitWindow() override {}
};
