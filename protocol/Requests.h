#pragma once

#include "Commands.h"

// Every frame the controller sends, built with the byte layout its command
// has on the wire. Ports count from 1; `input` 0 means every input.
namespace Request {
CommandFrame Route(int output, int input);
CommandFrame RoutingQuery(int output);
CommandFrame PortStatus(bool input, int port);
CommandFrame IrState();
CommandFrame BeepState();
CommandFrame BeepSet(bool on);

CommandFrame EdidStatus(int input);
CommandFrame EdidSwitchQuery();
// Whether a display is connected to `output`, asked before a copy from it.
CommandFrame EdidOutputCheck(int output);
CommandFrame EdidPrepare();
// `preset` 0..14, as the preset list numbers them.
CommandFrame EdidPreset(int preset, int input);
CommandFrame EdidDefault(int input);
CommandFrame EdidCopy(int output, int input);
CommandFrame EdidFile(int input);
// Announces the EDID block that follows, for the file command `command`.
CommandFrame EdidDataHeader(std::uint8_t command);

// DeviceType, DeviceSize or FirmwareVersion.
CommandFrame DeviceQuery(Command query);
// Starts firmware part 1..4; part 3 starts with part 2's command.
CommandFrame FirmwareStart(int part);
CommandFrame FirmwareHandshake(bool confirm);
// Announces packet `index` of `part`; the last packet of a part (never the
// first) has a header of its own.
CommandFrame FirmwarePacketHeader(int part, int index, bool last);
} // namespace Request
