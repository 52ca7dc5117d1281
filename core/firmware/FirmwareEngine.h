#pragma once

#include "DeviceAnswer.h"
#include "DeviceInfoReader.h"
#include "FirmwareWriter.h"
#include "LinkEngine.h"
#include "UpgradeState.h"

// The firmware operations: what the matrix reports about itself, the
// firmware file, and the upgrade, part by part, packet by packet, with a
// reboot of the matrix after each part.
class FirmwareEngine : public LinkEngine {
    Q_OBJECT
public:
    static constexpr int kStartWaitMs = 3000;
    static constexpr int kHandshakeDelayMs = 200;
    static constexpr int kConfirmWaitMs = 4000;
    static constexpr int kFirstPacketDelayMs = 200;
    static constexpr int kNextPacketDelayMs = 100;
    static constexpr int kPacketWaitMs = 7000;
    static constexpr int kPacketFinalWaitMs = 8000;
    static constexpr int kRebootPollMs = 3000;
    static constexpr int kRebootPolls = 8;
    // How long each of the three device questions waits for its answer; it
    // is not asked again.
    static constexpr int kDeviceAnswerMs = 5000;

    explicit FirmwareEngine(EngineContext context, QObject* parent = nullptr);

    // The matrix's kind, size and firmware version.
    std::shared_ptr<DeviceAnswer> ReadDeviceInfo();
    bool Upgrading() const { return upgrade_.upgrading; }
    // Replies are read as device answers again (upgradeMode and refreshSent
    // cleared).
    void LeaveUpgradeMode();
    // Over TCP the upgrade's replies are ignored until the next upgrade.
    void StopTakingReplies() { upgrade_.upgradeRepliesIgnored = true; }

    // A firmware file the operator chose: read and descrambled, or refused.
    void LoadFirmwareFile(const QString& path);
    // The Upgrade button.
    void StartUpgrade();
    // The upgrade with a firmware image already read, for a caller without
    // the page.
    std::shared_ptr<Answer> Upgrade(std::vector<std::uint8_t> image, const QString& path);

    const UpgradeState& Firmware() const { return upgrade_; }

signals:
    void deviceDescribed(const QString& text);
    // The matrix's kind and size ("HDMI MATRIX 4x4") and firmware version.
    void deviceRead(const QString& device, const QString& version);
    // The inputs and outputs the matrix reports having.
    void deviceSizeRead(int inputs, int outputs);
    void imageLoaded(const QString& path);
    // A line for the Messages box, ending in "\r\n".
    void messageAdded(const QString& text);
    void progressRangeChanged(int maximum);
    void progressChanged(int value);
    void upgradeButtonEnabled(bool enabled);
    // A refusal the operator must read: shown in a message box.
    void refusalNoticed(const QString& text);

protected:
    bool AcceptsTcpBytes() const override { return State().IsTcp(); }
    void HandleFrame(const CommandFrame& frame) override;

private:
    friend struct EngineAccess;
    friend class DeviceInfoReader;
    friend class FirmwareWriter;

    void StopExchanges();

    UpgradeState upgrade_;
    FirmwareWriter writer_;
    DeviceInfoReader device_;
};
