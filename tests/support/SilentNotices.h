#pragma once

#include "MessageTimes.h"
#include "Notices.h"

// Popups without windows: they close on their own timers, as on screen.
class SilentNotices : public Notices {
public:
    using Notices::Notices;

protected:
    int MessageMs(MessageLength length) const override { return MessageTimes::Of(length); }
    void PresentMessage(const Notice&) override {}
    void WithdrawMessage() override {}
    void PresentWait(WaitFamily) override {}
    void UpdateWait(WaitFamily) override {}
    void WithdrawWait() override {}
};
