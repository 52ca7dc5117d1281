#pragma once

#include "MatrixSize.h"

#include <array>
#include <cstdint>

// Outputs and inputs the protocol numbers.
constexpr int kRoutingPorts = MatrixSize::kMostPorts;

// What keeps the routing engine busy.
enum class RoutingWork { Switch, Read, SizeQuestion };

// The routing engine's state; lives for the whole run.
struct RoutingState {
    // Input last confirmed for each output (index = output - 1).
    std::array<std::uint8_t, kRoutingPorts> currentInput{1, 1, 1, 1, 1, 1, 1, 1};
    // Input of the last switch requested (or taken from a query reply).
    std::uint8_t requestedInput = 1;
    // A switch, a routing read or the size question is under way; another
    // switch is refused. Written by the engine alone (RoutingEngine::Begin, SetIdle).
    bool busy = false;
    // The pending switch was resent once after a reply with a bad checksum.
    bool checksumRetried = false;
};
