/*
 * Decodes the matrix's reply frames into small structs. Each decoder first checks the command the
 * frame carries and returns nullopt for any other. Callers such as DescribeReply try them in turn,
 * so a decoder that matches on the command alone claims every frame of that command.
 */
#include "Replies.h"

namespace {
using namespace FramePos;
using namespace FrameValue;

bool Is(const CommandFrame& frame, Command command)
{
    return CommandOf(frame) == command;
}
} // namespace

std::optional<RoutingReply> DecodeRoutingReply(const CommandFrame& frame)
{
    // There is no status check, so every routing query frame counts as a reply.
    if (!Is(frame, Command::RoutingQuery))
        return std::nullopt;
    return RoutingReply{frame[kB4], frame[kB6]};
}

std::optional<int> DecodeSwitchedOutput(const CommandFrame& frame)
{
    if (!Is(frame, Command::Route) || frame[kB4] != 0)
        return std::nullopt;
    return frame[kB6];
}

std::optional<PortStatusReply> DecodePortStatus(const CommandFrame& frame)
{
    const bool input = Is(frame, Command::InputStatus);
    if (!input && !Is(frame, Command::OutputStatus))
        return std::nullopt;
    // A port counts as connected for any kB6 value other than kNone.
    return PortStatusReply{input, frame[kB4], frame[kB6] != kNone};
}

std::optional<SettingReply> DecodeSettingReply(const CommandFrame& frame)
{
    const Command command = CommandOf(frame);
    if (command != Command::IrState && command != Command::BeepState)
        return std::nullopt;
    return SettingReply{command, frame[kB4] == 0, frame[kB6] != kNone};
}

// The command is not checked: any frame with 0 in both kB4 and kB6 passes.
bool IsAcknowledgement(const CommandFrame& frame)
{
    return frame[kB4] == 0 && frame[kB6] == 0;
}

bool IsBeepSetAccepted(const CommandFrame& frame)
{
    return Is(frame, Command::BeepSet) && frame[kB6] == 0;
}

std::optional<EdidStatusReply> DecodeEdidStatus(const CommandFrame& frame)
{
    if (!Is(frame, Command::EdidStatus) || frame[kB5] != 0)
        return std::nullopt;
    // A nonzero kB5 rejects the frame. The setting is read signed, so FF gives -1.
    return EdidStatusReply{frame[kB4], static_cast<std::int8_t>(frame[kB6])};
}

std::optional<EdidSwitchReply> DecodeEdidSwitch(const CommandFrame& frame)
{
    if (!Is(frame, Command::EdidSwitchQuery) || frame[kB5] != 0)
        return std::nullopt;
    return EdidSwitchReply{frame[kB4] != kEdidSwitchNotSet};
}

std::optional<EdidCompletion> DecodeEdidCompletion(const CommandFrame& frame)
{
    switch (CommandOf(frame)) {
    case Command::EdidPresetAll:
    case Command::EdidPresetOne:
    case Command::EdidCopyAll:
    case Command::EdidCopyOne:
    case Command::EdidDefaultAll:
    case Command::EdidDefaultOne:
        return EdidCompletion{CommandOf(frame), frame[kB4], frame[kB6]};
    default:
        return std::nullopt;
    }
}

std::optional<EdidFileReply> DecodeEdidFileReply(const CommandFrame& frame)
{
    if (!Is(frame, Command::EdidFileAll) && !Is(frame, Command::EdidFileOne))
        return std::nullopt;
    // Ready needs kReady in kB4 with the kB7 flag clear. A result exists only when kB7 is 1: a kB4
    // of 0 means taken, kNone means refused, and any other value means Unknown.
    EdidFileReply reply{frame[kCommand], frame[kB4] == kReady && frame[kB7] == 0, std::nullopt};
    if (frame[kB7] == 1)
        reply.result = frame[kB4] == 0       ? EdidFileResult::Accepted
                       : frame[kB4] == kNone ? EdidFileResult::Refused
                                             : EdidFileResult::Unknown;
    return reply;
}

std::optional<DeviceReply> DecodeDeviceReply(const CommandFrame& frame)
{
    const Command query = CommandOf(frame);
    if (query != Command::DeviceType && query != Command::DeviceSize &&
        query != Command::FirmwareVersion)
        return std::nullopt;
    // Only a type reply with 1 in kB4 and 0 in kB5 sets upAgain; size and version replies never
    // do.
    const bool upAgain = query == Command::DeviceType && frame[kB4] == 1 && frame[kB5] == 0;
    return DeviceReply{query, frame[kB4], frame[kB6], upAgain};
}

std::optional<FirmwareReply> DecodeFirmwareReply(const CommandFrame& frame)
{
    if (GroupOf(frame) != Group::kFirmware)
        return std::nullopt;
    FirmwareReply reply{};
    reply.part = frame[kCommand];
    reply.status = frame[kB4];
    reply.plain = frame[kB6] == 0 && frame[kB7] == 0 && frame[kB8] == 0 && frame[kB10] == 0;
    reply.readyFlagClear = frame[kB7] == 0;
    // An acknowledgement needs kB7 and kB8 both 1, while a finished part needs kB7 0, kB8 1 and
    // kLast in kB6, so no frame can be both.
    if (frame[kB7] == 1 && frame[kB8] == 1)
        reply.acknowledgedPacket = frame[kB10];
    reply.partComplete = frame[kB6] == kLast && frame[kB7] == 0 && frame[kB8] == 1;
    return reply;
}
