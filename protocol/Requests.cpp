/*
 * Builds every request frame by choosing a FrameLayout and passing values in that layout's
 * position order; BuildFrame places and seals them. Most builders take the group and command bytes
 * from the Command value. Routing, EDID header and firmware frames give those bytes directly.
 */
#include "Requests.h"

#include "FrameBuilder.h"

namespace {
using namespace FrameValue;

// A Command value holds its group in the high byte and its code in the low byte, so a value of
// 0x0203 gives group 2 and code 3.
constexpr int Code(Command command)
{
    return static_cast<int>(command) & 0xFF;
}

constexpr int GroupCode(Command command)
{
    return static_cast<int>(command) >> 8;
}

CommandFrame General(Command command, int parameter)
{
    return BuildFrame(FrameLayout::General, {GroupCode(command), Code(command), parameter});
}

CommandFrame Edid(Command command, int b4, int b5, int b6)
{
    return BuildFrame(FrameLayout::Edid, {GroupCode(command), Code(command), b4, b5, b6});
}
} // namespace

namespace Request {

CommandFrame Route(int output, int input)
{
    // The Matrix layout fills position 4 before position 6, so the input is passed before the
    // output, the reverse of the argument order.
    return BuildFrame(FrameLayout::Matrix, {Group::kRouting, Code(Command::Route), input, output});
}

CommandFrame RoutingQuery(int output)
{
    return BuildFrame(FrameLayout::Matrix,
                      {Group::kRouting, Code(Command::RoutingQuery), output, 0});
}

CommandFrame PortStatus(bool input, int port)
{
    return General(input ? Command::InputStatus : Command::OutputStatus, port);
}

CommandFrame IrState()
{
    return General(Command::IrState, 0);
}

CommandFrame BeepState()
{
    return General(Command::BeepState, 0);
}

CommandFrame BeepSet(bool on)
{
    return General(Command::BeepSet, on ? kSwitchOn : kSwitchOff);
}

CommandFrame EdidStatus(int input)
{
    return Edid(Command::EdidStatus, input, 0, 0);
}

CommandFrame EdidSwitchQuery()
{
    return Edid(Command::EdidSwitchQuery, 0, 0, 0);
}

CommandFrame EdidOutputCheck(int output)
{
    // Reuses the output status command's group and code, but in the EDID layout.
    return Edid(Command::OutputStatus, output, 0, 0);
}

CommandFrame EdidPrepare()
{
    return Edid(Command::EdidPrepare, kWithAudio, 0, 0);
}

CommandFrame EdidPreset(int preset, int input)
{
    // The wire counts presets from 1, so preset 0 is sent as 1.
    return input == 0 ? Edid(Command::EdidPresetAll, preset + 1, kWithAudio, 0)
                      : Edid(Command::EdidPresetOne, preset + 1, kWithAudio, input);
}

CommandFrame EdidDefault(int input)
{
    return input == 0 ? Edid(Command::EdidDefaultAll, kAllInputs, 0, 0)
                      : Edid(Command::EdidDefaultOne, input, 0, 0);
}

CommandFrame EdidCopy(int output, int input)
{
    return input == 0 ? Edid(Command::EdidCopyAll, output, 0, 0)
                      : Edid(Command::EdidCopyOne, output, 0, input);
}

CommandFrame EdidFile(int input)
{
    return input == 0 ? Edid(Command::EdidFileAll, kAllInputs, kWithAudio, 0)
                      : Edid(Command::EdidFileOne, input, kWithAudio, 0);
}

CommandFrame EdidDataHeader(std::uint8_t command)
{
    return BuildFrame(FrameLayout::EdidHeader, {Group::kEdid, command, kDataHeader, 0, 0});
}

CommandFrame DeviceQuery(Command query)
{
    return BuildFrame(FrameLayout::Upgrade, {GroupCode(query), Code(query), 0, 0, 0, 0});
}

CommandFrame FirmwareStart(int part)
{
    // Part 3 is started with part 2's command; every other with its own.
    const int command = part == 3 ? 2 : part;
    // Part 3 sends command 2 with action 3; parts 1, 2 and 4 send their own number with action 1.
    const int action = part == 3 ? 3 : 1;
    return BuildFrame(FrameLayout::Upgrade, {Group::kFirmware, command, action, 0, 0, 0});
}

CommandFrame FirmwareHandshake(bool confirm)
{
    return BuildFrame(
        FrameLayout::Upgrade,
        {Group::kFirmware, 1, confirm ? kHandshakeConfirm : kHandshakeStart, 0, 0, 0});
}

CommandFrame FirmwarePacketHeader(int part, int index, bool last)
{
    // Only the low byte of the index goes out, so packet 300 is announced as 44.
    const int low = index & 0xFF;
    // A normal header puts kReady at position 4 and 1 at positions 7 and 8. The last header puts
    // kDataHeader at 4, 0 at 7 and 1 at 8, and its layout also fixes byte 6 at FE.
    return last ? BuildFrame(FrameLayout::UpgradeLastHeader,
                             {Group::kFirmware, part, kDataHeader, 0, 1, low})
                : BuildFrame(FrameLayout::Upgrade, {Group::kFirmware, part, kReady, 1, 1, low});
}

} // namespace Request
