#pragma once

#include "CommandFrame.h"
#include "Exchange.h"

class DeviceEngine;

// The factory reset: seven acknowledged steps (the routing, the EDID, the
// beep), each sent again once; it runs on through a standby.
class FactoryReset {
public:
    explicit FactoryReset(DeviceEngine& engine);

    Exchange& Waiting() { return exchange_; }
    void Start();
    // Whether `frame` answers the step under way; it is then taken.
    bool Take(const CommandFrame& frame);

private:
    void SendStep(int step);
    void EndWithTimeOut();

    DeviceEngine& engine_;
    Exchange exchange_;
    int step_ = 0; // 1..7 while the reset runs
    bool running_ = false;
};
