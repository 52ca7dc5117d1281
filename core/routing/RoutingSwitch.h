#pragma once

#include "CommandFrame.h"
#include "Exchange.h"

class RoutingEngine;

// The switch of one output to an input: sent, resent once, and after a
// reply with a bad checksum over the serial link asked once more.
class RoutingSwitch {
public:
    explicit RoutingSwitch(RoutingEngine& engine);

    Exchange& Waiting() { return exchange_; }
    void Request(int output, int input);
    // A switch reply for `output`; `intact` is the checksum verdict (serial).
    void Complete(const CommandFrame& frame, int output, bool intact);

private:
    void SendSwitch(int output);
    // The reply that answers a switch of `output`.
    static Exchange::Matcher ReplyOf(int output);

    RoutingEngine& engine_;
    Exchange exchange_;
    // The output the outstanding switch is for.
    int output_ = 0;
};
