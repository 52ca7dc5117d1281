#pragma once

#include "CommandFrame.h"
#include "Commands.h"
#include "Exchange.h"
#include "Replies.h"

class FirmwareEngine;

// What the matrix says of itself: its kind, its size and its firmware
// version, asked one after another, each once.
class DeviceInfoReader {
public:
    explicit DeviceInfoReader(FirmwareEngine& engine);

    Exchange& Waiting() { return exchange_; }
    void Ask(Command query);
    void OnReply(const CommandFrame& frame, const DeviceReply& reply);
    void Stop() { exchange_.Cancel(); }

private:
    FirmwareEngine& engine_;
    Exchange exchange_;
};
