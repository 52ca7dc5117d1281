#pragma once

#include "CommandFrame.h"
#include "Exchange.h"
#include "Replies.h"

#include <QString>

class DeviceEngine;

// The status read: the port states asked one after another, inputs and
// outputs in turn (eight of them on a 4x4 matrix), each asked again once
// before the chain gives up.
class PortStatusChain {
public:
    explicit PortStatusChain(DeviceEngine& engine);

    Exchange& Waiting() { return exchange_; }
    // The Status button; `portName` and `ip` are for a link that must be
    // made first.
    void Start(const QString& portName, const QString& ip, int afterLinkMs);
    // The link the read made is up: the first query goes after the pause
    // the read was started with.
    void BeginAfterLink() { Begin(afterLinkMs_); }
    // A port state the page took: the chain moves on when it answers the
    // query under way.
    void OnReply(const CommandFrame& frame);
    // A standby stops the chain with the page's other timers.
    void Forget() { step_ = 0; }

private:
    // The first query goes after `delayMs`.
    void Begin(int delayMs);
    // Whether step `step` asks about an input, and which port.
    std::pair<bool, int> PortOfStep(int step) const;
    int Steps() const;
    void Query(int step, int delayMs);
    void EndWithTimeOut();
    void EndWithLostLink();

    DeviceEngine& engine_;
    Exchange exchange_;
    int step_ = 0; // 1..Steps() while the chain runs
    int afterLinkMs_ = 0;
};
