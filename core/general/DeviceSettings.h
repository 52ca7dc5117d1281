#pragma once

#include "CommandFrame.h"
#include "Exchange.h"

class GeneralEngine;

// The IR and beep settings: read after every connect, and the beep changed
// on the matrix's acknowledgement only.
class DeviceSettings {
public:
    explicit DeviceSettings(GeneralEngine& engine);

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
    GeneralEngine& engine_;
    Exchange exchange_;
    bool beepOn_ = false;
    bool irControlOn_ = false;
};
