#pragma once

#include "MatrixModel.h"

#include <string>

// What a control line asks of the servers rather than of the model.
enum class ServerAction { None, Standby, CloseTcp, ClosePty, DumpFirmware, DumpEdid };

struct ControlResult {
    bool ok = true;
    std::string message; // error text, or help
    ServerAction action = ServerAction::None;
    std::string path; // for DumpFirmware and DumpEdid
    int input = 0;    // for DumpEdid
};

// Applies one line of the fault plan / control language to a matrix:
//   drop GG CC [N] | corrupt [N] | delay MS | split [N] | merge [N] | repeat [N]
//   route I O | standby | standby-on GG CC | refuse-part P | accept-part P | edid-setting HH
//   input K on|off | output K on|off | beep on|off | copy-refused on|off
//   download-fails on|off | reboot-ms MS | close-tcp | close-pty
//   dump-firmware PATH | dump-edid K PATH | help
ControlResult ApplyControlLine(const std::string& line, MatrixModel& model);

extern const char* const kControlHelp;

// Writes the received firmware, parts in order, packets in index order.
bool WriteFirmwareDump(const MatrixModel& model, const std::string& path);
// Writes the EDID last downloaded to input K (1..8); empty when none was.
bool WriteEdidDump(const MatrixModel& model, int input, const std::string& path);
