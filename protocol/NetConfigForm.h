#pragma once

#include "NetDatagrams.h"

#include <array>
#include <optional>
#include <string>

// What the operator typed into the network configuration dialog.
struct NetConfigForm {
    // The MAC of the matrix to configure, as the search found it (twelve hex
    // digits); empty before any search.
    std::string matrixMac;
    bool automatic = true;
    std::array<std::string, 4> octets;   // static addressing only
    std::array<std::string, 6> macBytes; // the new MAC, two hex digits each
    // Loopback addresses are taken only for a matrix that is itself reached
    // over loopback (the simulator).
    bool allowLoopback = false;
};

struct NetConfigCheck {
    std::optional<NetConfigRequest> request;
    // Why nothing may be sent, for the operator.
    std::string error;
};

// The request the form asks for, or why it must not be sent: a field that is
// not a number 0..255 or two hex digits, an address no host can have, a MAC
// that is not a unicast address, or no matrix found yet. Static addressing
// takes the gateway .1 and the mask 255.255.255.0 of the address's /24.
NetConfigCheck CheckNetConfig(const NetConfigForm& form);

// The MAC as twelve upper-case hex digits, "024D58530001".
std::string MacDigits(const MacAddress& mac);
