#pragma once

#include "CommandFrame.h"
#include "Commands.h"
#include "Exchange.h"

class DeviceEngine;

// The IR and beep settings: read after every connect, or when asked (each
// answer then waited for in its time), and the beep changed on the matrix's
// acknowledgement only.
class DeviceSettings {
public:
    explicit DeviceSettings(DeviceEngine& engine);

    Exchange& Waiting() { return exchange_; }
    void Read();
    // Asks the matrix for the other beep setting.
    void ToggleBeep();
    // A settings reply or a beep acknowledgement.
    void OnReply(const CommandFrame& frame);
    bool BeepOn() const { return beepOn_; }
    bool IrControlOn() const { return irControlOn_; }
    // The beep as a factory reset leaves it.
    void ShowBeep(bool on);

private:
    void Ask(Command setting, const CommandFrame& question);

    DeviceEngine& engine_;
    Exchange exchange_;
    // Read() was used: only the answers it waits for end an operation.
    bool asked_ = false;
    bool beepOn_ = false;
    bool irControlOn_ = false;
};
