#pragma once

#include "CommandFrame.h"
#include "Commands.h"
#include "Exchange.h"
#include "Replies.h"

class UpgradeEngine;

// What the matrix says of itself: its kind, its size and its firmware
// version, asked one after another, each once.
class DeviceInfoReader {
public:
    explicit DeviceInfoReader(UpgradeEngine& engine);

    Exchange& Waiting() { return exchange_; }
    void Ask(Command query);
    void OnReply(const CommandFrame& frame, const DeviceReply& reply);
    void Stop() { exchange_.Cancel(); }

private:
    UpgradeEngine& engine_;
    Exchange exchange_;
};
