#pragma once

#include "FirmwareImage.h"

#include <QString>

#include <array>
#include <vector>

// The firmware engine's state; lives for the whole run.
struct UpgradeState {
    // The loaded firmware, descrambled; empty until a file is loaded.
    std::vector<std::uint8_t> image;
    QString imagePath;
    // An upgrade is running; tab presses are refused.
    bool upgrading = false;
    // Set by the Upgrade button; replies are read as upgrade replies.
    bool upgradeMode = false;
    // The device-information query of the activation went out.
    bool refreshSent = false;
    // Over TCP the upgrade's replies are ignored: set whenever the window
    // changes page, cleared when an upgrade starts.
    bool upgradeRepliesIgnored = true;
    // The part being written, 1..4.
    int stage = 0;
    FirmwarePart part;
    // 0 or 1: the step of part 1's handshake.
    int handshakeStep = 0;
    std::size_t packetIndex = 0;
    std::size_t progressCount = 0;
    QString deviceText;
    // Kind and size as the matrix reported them: "HDMI MATRIX 4x4".
    QString deviceName;
};
