#pragma once

#include "EdidImage.h"

#include <QString>

// The choices an EDID operation takes: the preset, the inputs, the output.
enum class EdidChoice { Preset, SetTarget, CopyOutput, CopyTarget, DownloadTarget };

// The EDID operation in progress.
enum class EdidOperation { None, Set, Copy, Download, Refresh };

// The EDID engine's state; lives for the whole run, whatever else the
// program shows.
struct EdidState {
    EdidOperation operation = EdidOperation::None;
    // An EDID write is outstanding; Set, Copy and Download refuse to start.
    bool busy = false;
    // While set and the link is TCP, received frames are not interpreted.
    bool replyMask = true;
    int presetIndex = 0;   // 0..14 the presets, 15 "Default EDID"
    int setInput = 0;      // 0..3 IN1..IN4, 4 all inputs
    int copyOutput = 0;    // 0..3 HDMI OUT A..D
    int copyInput = 0;     // 0..3, 4 all
    int downloadInput = 0; // 0..3, 4 all
    int inputCount = 4;
    EdidImage edidImage{};
    // The last accepted EDID file; empty until one is.
    QString edidPath;
};
