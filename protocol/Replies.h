#pragma once

#include "Commands.h"

#include <optional>

// What the matrix's replies say, one decoder a reply; nullopt for a frame
// that is no such reply.

// 02 01: output k shows input n (any value the matrix sent).
struct RoutingReply {
    int output;
    std::uint8_t input;
};
std::optional<RoutingReply> DecodeRoutingReply(const CommandFrame& frame);

// 02 03 with status 0: the switch of an output was made (reset steps, too).
std::optional<int> DecodeSwitchedOutput(const CommandFrame& frame);

// 01 04 / 01 05: whether a device is connected to a port.
struct PortStatusReply {
    bool input;
    int port;
    bool connected;
};
std::optional<PortStatusReply> DecodePortStatus(const CommandFrame& frame);

// 01 0A / 01 0B: the IR or beep setting.
struct SettingReply {
    Command setting;
    bool accepted; // status 0 (over TCP the IR reply counts only then)
    bool on;
};
std::optional<SettingReply> DecodeSettingReply(const CommandFrame& frame);

// A command the matrix acknowledged with status 0 and result 0 (reset steps).
bool IsAcknowledgement(const CommandFrame& frame);
// 06 01: the beep setting was changed.
bool IsBeepSetAccepted(const CommandFrame& frame);

// 01 0C: what input n presents; the value is a preset index, a copy of an
// output, or another value.
struct EdidStatusReply {
    int input;
    int setting;
};
std::optional<EdidStatusReply> DecodeEdidStatus(const CommandFrame& frame);

// 03 0B: whether the matrix's EDID switch leaves the EDIDs to the program.
struct EdidSwitchReply {
    bool setForProgram;
};
std::optional<EdidSwitchReply> DecodeEdidSwitch(const CommandFrame& frame);

// 03 01..03 0A: an EDID command finished; `status` 0 is success.
struct EdidCompletion {
    Command command;
    std::uint8_t status;
    int input;
};
std::optional<EdidCompletion> DecodeEdidCompletion(const CommandFrame& frame);

// 03 06 / 03 07: the matrix waits for the EDID block, or says how it went.
enum class EdidFileResult { Accepted, Refused, Unknown };
struct EdidFileReply {
    std::uint8_t command;
    bool ready;
    // Once the block was taken or refused; Unknown for a result of no meaning.
    std::optional<EdidFileResult> result;
};
std::optional<EdidFileReply> DecodeEdidFileReply(const CommandFrame& frame);

// 01 01..01 03: the matrix's type, size or firmware version, as two numbers.
struct DeviceReply {
    Command query;
    int first;
    int second;
    // The type reply of a matrix that is up: type 1, status 0.
    bool upAgain;
};
std::optional<DeviceReply> DecodeDeviceReply(const CommandFrame& frame);

// 20 PART: a firmware reply.
struct FirmwareReply {
    int part;
    std::uint8_t status;
    // Nothing but the part and status.
    bool plain;
    // The matrix is ready for the part: status AA (for part 3, FE on part 2's
    // command), with no packet flag.
    bool readyFlagClear;
    std::optional<int> acknowledgedPacket; // low byte of the index
    bool partComplete;
};
std::optional<FirmwareReply> DecodeFirmwareReply(const CommandFrame& frame);
