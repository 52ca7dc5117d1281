/*
 * Turns command frames and discovery datagrams into the short phrases and hex text a trace shows.
 * Requests are read by group, then by command. Replies are offered to the decoders of Replies.h in
 * a fixed order, and the first one that accepts the frame names it, so a frame two decoders would
 * take is described by the earlier one. Datagrams are read by the port they came on. Anything not
 * recognised falls back to its group and command bytes, or to its size and port.
 */
#include "FrameMeaning.h"

#include "MacText.h"
#include "NetDatagrams.h"
#include "Replies.h"

#include <cstdio>

namespace {
using namespace FramePos;
using namespace FrameValue;

std::string Number(int value)
{
    return std::to_string(value);
}

// Three chars hold two hex digits and the terminator, which is all a uint8_t ever needs, so 0x0A
// prints as "0A".
std::string Byte(std::uint8_t value)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

// Outputs 1..26 are shown as letters, so 3 becomes "C"; any other value, such as 0 or 27, is shown
// as "#0" or "#27".
std::string Output(int output)
{
    return output >= 1 && output <= 26 ? std::string(1, char('A' + output - 1))
                                       : std::string("#").append(Number(output));
}

// Both the kAllInputs marker and 0 read as every input; any other value n reads as "INn".
std::string Inputs(int input)
{
    return input == kAllInputs || input == 0 ? "all inputs" : "IN" + Number(input);
}

std::string OnOff(bool on)
{
    return on ? "on" : "off";
}

std::string Unknown(const CommandFrame& frame)
{
    return "command " + Byte(frame[kGroup]) + " " + Byte(frame[kCommand]);
}

// The kB4 byte says which firmware step the frame is, and the command byte normally holds the
// part. Action 3 is what FirmwareStart sends for part 3 under part 2's command, so that case names
// the part from the action instead. Packet numbers shown are only the low byte carried in kB10.
std::string DescribeFirmwareRequest(const CommandFrame& f)
{
    const std::string part = Number(f[kCommand]);
    switch (f[kB4]) {
    case kHandshakeStart:
        return "firmware handshake";
    case kHandshakeConfirm:
        return "firmware handshake confirmation";
    case kReady:
        return "firmware part " + part + " packet " + Number(f[kB10]) + " header";
    case kDataHeader:
        return "firmware part " + part + " packet " + Number(f[kB10]) + " header (last)";
    case 3:
        return "firmware part 3 start";
    default:
        return "firmware part " + part + " start";
    }
}
} // namespace

std::string DescribeRequest(const CommandFrame& f)
{
    // Firmware frames go to their own reader, since their command byte holds a part number rather
    // than a command.
    if (GroupOf(f) == Group::kFirmware)
        return DescribeFirmwareRequest(f);
    switch (CommandOf(f)) {
    case Command::Route:
        return "route " + Output(f[kB6]) + " <- " + Number(f[kB4]);
    case Command::RoutingQuery:
        return "routing query " + Output(f[kB4]);
    case Command::InputStatus:
        return "status query IN" + Number(f[kB4]);
    case Command::OutputStatus:
        return "status query OUT" + Output(f[kB4]);
    case Command::IrState:
        return "IR setting query";
    case Command::BeepState:
        return "beep setting query";
    case Command::BeepSet:
        return "beep " + OnOff(f[kB4] == kSwitchOn);
    case Command::EdidStatus:
        return "EDID status query IN" + Number(f[kB4]);
    case Command::EdidSwitchQuery:
        return "EDID switch query";
    case Command::EdidPrepare:
        return "EDID write preparation";
    case Command::EdidPresetAll:
        return "EDID preset " + Number(f[kB4]) + " on all inputs";
    case Command::EdidPresetOne:
        return "EDID preset " + Number(f[kB4]) + " on " + Inputs(f[kB6]);
    case Command::EdidDefaultAll:
    case Command::EdidDefaultOne:
        return "default EDID on " + Inputs(f[kB4]);
    case Command::EdidCopyAll:
        return "EDID copy OUT" + Output(f[kB4]) + " to all inputs";
    case Command::EdidCopyOne:
        return "EDID copy OUT" + Output(f[kB4]) + " to " + Inputs(f[kB6]);
    case Command::EdidFileAll:
    case Command::EdidFileOne:
        // A block header carries kDataHeader in kB4, where the file command has its input, so that
        // value is tested first.
        return f[kB4] == kDataHeader ? "EDID block header" : "EDID file to " + Inputs(f[kB4]);
    case Command::DeviceType:
        return "device type query";
    case Command::DeviceSize:
        return "device size query";
    case Command::FirmwareVersion:
        return "firmware version query";
    case Command::Standby:
        return "standby";
    }
    // Commands outside the switch, and any value of CommandOf that no case names, fall back to the
    // raw group and command bytes.
    return Unknown(f);
}

std::string DescribeReply(const CommandFrame& f)
{
    const std::string reply = "reply: ";
    if (IsStandbyFrame(f))
        return reply + "standby";
    // Every routing query frame counts as a routing reply whatever its status; the input is shown
    // signed, so a byte of FF prints as -1.
    if (const auto routing = DecodeRoutingReply(f))
        return reply + "output " + Output(routing->output) + " shows input " +
               Number(static_cast<std::int8_t>(routing->input));
    // A route frame that DecodeSwitchedOutput rejects had a nonzero status in kB4, which is
    // reported as a refusal.
    if (CommandOf(f) == Command::Route) {
        const auto output = DecodeSwitchedOutput(f);
        return reply + (output ? "switched output " + Output(*output) : "refused");
    }
    if (const auto status = DecodePortStatus(f))
        return reply +
               (status->input ? "IN" + Number(status->port) : "OUT" + Output(status->port)) +
               (status->connected ? " connected" : " disconnected");
    if (const auto setting = DecodeSettingReply(f))
        return reply + (setting->setting == Command::IrState ? "IR " : "beep ") +
               OnOff(setting->on);
    if (CommandOf(f) == Command::BeepSet)
        return reply + (IsBeepSetAccepted(f) ? "beep set" : "refused");
    if (const auto edid = DecodeEdidStatus(f))
        return reply + "IN" + Number(edid->input) + " EDID setting " + Number(edid->setting);
    if (const auto edidSwitch = DecodeEdidSwitch(f))
        return reply +
               (edidSwitch->setForProgram ? "EDID switch at 1111" : "EDID switch not at 1111");
    if (CommandOf(f) == Command::EdidPrepare)
        return reply + "EDID write prepared";
    if (const auto completion = DecodeEdidCompletion(f))
        return reply + (completion->status == 0 ? "EDID command done" : "refused");
    // A file reply is either waiting for the block or carries a result; a frame with neither, or
    // with an Unknown result, is shown by its raw bytes.
    if (const auto file = DecodeEdidFileReply(f)) {
        if (file->ready)
            return reply + "ready for the EDID block";
        if (file->result == EdidFileResult::Accepted)
            return reply + "EDID block taken";
        if (file->result == EdidFileResult::Refused)
            return reply + "refused";
        return reply + Unknown(f);
    }
    if (const auto device = DecodeDeviceReply(f)) {
        switch (device->query) {
        case Command::DeviceType:
            return reply + "device type " + Number(device->first);
        case Command::DeviceSize:
            return reply + "size " + Number(device->first) + "x" + Number(device->second);
        default:
            return reply + "version " + Number(device->first) + "." + Number(device->second);
        }
    }
    if (const auto firmware = DecodeFirmwareReply(f)) {
        const std::string part = "part " + Number(firmware->part);
        // Refusal is tested first, so a refused frame is never described as a packet or a part; a
        // packet acknowledgement and a written part cannot both hold, since they need different
        // kB7 values.
        if (firmware->status == kRefused)
            return reply + "refused";
        if (firmware->acknowledgedPacket)
            return reply + part + " packet " + Number(*firmware->acknowledgedPacket) + " taken";
        if (firmware->partComplete)
            return reply + part + " written";
        if (firmware->status == kReady || firmware->status == kLast)
            return reply + part + " ready";
        return reply + part + " status " + Byte(firmware->status);
    }
    return reply + Unknown(f);
}

std::string DescribeDatagram(std::uint16_t port, std::span<const std::uint8_t> datagram)
{
    // A search is exactly one byte; anything else on this port must decode as a full search answer
    // to be named.
    if (port == kSearchPort) {
        if (datagram.size() == 1 && datagram[0] == kSearchRequestByte)
            return "search";
        if (const auto answer = DecodeSearchAnswer(datagram)) {
            std::string ip;
            for (std::uint8_t octet : answer->ip) {
                if (!ip.empty())
                    ip += '.';
                ip += Number(octet);
            }
            return "search answer: " + ip + " " + FormatMac(answer->mac);
        }
    } else if (port == kNetConfigPort) {
        if (const auto config = DecodeNetConfig(datagram)) {
            const std::string mac = FormatMac(config->target);
            // A configuration datagram whose status byte is neither the request value nor the
            // acceptance value falls through to the generic size-and-port text.
            if (config->status == kNetConfigRequested)
                return "configuration for " + mac;
            if (config->status == kNetConfigAccepted)
                return "configuration accepted by " + mac;
        }
    }
    return "datagram of " + Number(int(datagram.size())) + " bytes on port " + Number(port);
}

// Bytes are joined by single spaces with none trailing; a size of 0 gives an empty string and
// reads nothing from bytes.
std::string HexText(const std::uint8_t* bytes, std::size_t size)
{
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        if (i > 0)
            text += ' ';
        text += Byte(bytes[i]);
    }
    return text;
}
