#pragma once

#include "CommandFrame.h"

#include <cstdint>
#include <span>
#include <string>

// What a frame means, in a few words for a technician reading the trace:
// "route C <- 2", "reply: output C shows input 2", "reply: refused".
std::string DescribeRequest(const CommandFrame& frame);
std::string DescribeReply(const CommandFrame& frame);
// What a search or configuration datagram on `port` says:
// "search", "search answer: 192.168.1.50 02:4D:58:53:00:01", ...
std::string DescribeDatagram(std::uint16_t port, std::span<const std::uint8_t> datagram);

// "A5 5B 02 01 ...": the bytes as the trace prints them.
std::string HexText(const std::uint8_t* bytes, std::size_t size);
