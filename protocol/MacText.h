#pragma once

#include "NetDatagrams.h"

#include <optional>
#include <string>
#include <string_view>

// A MAC as people write it: six two-digit hex bytes separated by colons or
// by hyphens ("02:4D:58:53:00:01"), or twelve hex digits ("024D58530001"),
// either case. Anything else is refused.
std::optional<MacAddress> ParseMac(std::string_view text);
// Upper-case hex with colons.
std::string FormatMac(const MacAddress& mac);

// 0..15 for a hex digit of either case, -1 for anything else.
int HexDigitValue(char c);
