#pragma once

#include "CommandFrame.h"
#include "Exchange.h"

#include <cstdint>

class RoutingEngine;

// The routing refresh: outputs queried one after the other, each reply
// shown and the next output asked after it.
class RoutingRefresh {
public:
    explicit RoutingRefresh(RoutingEngine& engine);

    Exchange& Waiting() { return exchange_; }
    void Start();
    void OnReply(const CommandFrame& frame, int output, std::uint8_t input);

private:
    void Query(int output, int firstWaitMs);

    RoutingEngine& engine_;
    Exchange exchange_;
    // The output the outstanding query is for.
    int output_ = 0;
};
