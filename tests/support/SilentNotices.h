#pragma once

#include "Notices.h"

// Popups without windows: they close on their own timers, as on screen.
class SilentNotices : public Notices {
public:
    using Notices::Notices;

protected:
    void PresentMessage(const Notice&) override {}
    void WithdrawMessage() override {}
    void PresentWait(WaitFamily) override {}
    void UpdateWait(WaitFamily) override {}
    void WithdrawWait() override {}
};
