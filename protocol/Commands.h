#pragma once

#include "CommandFrame.h"

#include <cstdint>

// What a frame asks or answers: its group (byte 2) and command (byte 3).
enum class Command : std::uint16_t {
    DeviceType = 0x0101,
    DeviceSize = 0x0102,
    FirmwareVersion = 0x0103,
    InputStatus = 0x0104,
    OutputStatus = 0x0105,
    IrState = 0x010A,
    BeepState = 0x010B,
    EdidStatus = 0x010C,
    RoutingQuery = 0x0201,
    Route = 0x0203,
    EdidPresetAll = 0x0301,
    EdidPresetOne = 0x0302,
    EdidCopyAll = 0x0303,
    EdidCopyOne = 0x0304,
    EdidFileAll = 0x0306,
    EdidFileOne = 0x0307,
    EdidPrepare = 0x0308,
    EdidDefaultAll = 0x0309,
    EdidDefaultOne = 0x030A,
    EdidSwitchQuery = 0x030B,
    BeepSet = 0x0601,
    Standby = 0x8888,
};

// The groups (byte 2).
namespace Group {
constexpr std::uint8_t kDevice = 0x01;
constexpr std::uint8_t kRouting = 0x02;
constexpr std::uint8_t kEdid = 0x03;
constexpr std::uint8_t kSettings = 0x06;
// Firmware frames carry the part (1..4) as their command.
constexpr std::uint8_t kFirmware = 0x20;
// 88 88: the matrix went to standby.
constexpr std::uint8_t kStandby = 0x88;
} // namespace Group

// Where each field sits in a frame.
namespace FramePos {
constexpr std::size_t kGroup = 2;
constexpr std::size_t kCommand = 3;
// The parameter bytes, by the position they take.
constexpr std::size_t kB4 = 4;
constexpr std::size_t kB5 = 5;
constexpr std::size_t kB6 = 6;
constexpr std::size_t kB7 = 7;
constexpr std::size_t kB8 = 8;
constexpr std::size_t kB10 = 10;
} // namespace FramePos

// Byte values with a meaning of their own.
namespace FrameValue {
constexpr std::uint8_t kAllInputs = 0xFE;
// A switch that is on, or a preset that applies with its audio (F0).
constexpr std::uint8_t kSwitchOn = 0x0F;
constexpr std::uint8_t kSwitchOff = 0xF0;
constexpr std::uint8_t kWithAudio = 0xF0;
// A port with nothing connected, a setting that is off, a result that failed.
constexpr std::uint8_t kNone = 0xFF;
// The matrix waits for a raw block (EDID, firmware packet).
constexpr std::uint8_t kReady = 0xAA;
// The raw block follows this header.
constexpr std::uint8_t kDataHeader = 0x56;
// A firmware part the matrix will not take.
constexpr std::uint8_t kRefused = 0x44;
// The last packet of a firmware part, or the start of part 3.
constexpr std::uint8_t kLast = 0xFE;
// The EDID switch on the matrix is not at 1111: it keeps its own EDIDs.
constexpr std::uint8_t kEdidSwitchNotSet = 0x0F;
// Firmware handshake of part 1: the start and the confirmation.
constexpr std::uint8_t kHandshakeStart = 0x80;
constexpr std::uint8_t kHandshakeConfirm = 0x10;
} // namespace FrameValue

constexpr std::uint16_t CommandCode(std::uint8_t group, std::uint8_t command)
{
    return static_cast<std::uint16_t>(group << 8 | command);
}

inline Command CommandOf(const CommandFrame& frame)
{
    return static_cast<Command>(CommandCode(frame[FramePos::kGroup], frame[FramePos::kCommand]));
}

inline std::uint8_t GroupOf(const CommandFrame& frame)
{
    return frame[FramePos::kGroup];
}
