#include "UpgradeEngine.h"

#include "UserTexts.h"

UpgradeEngine::UpgradeEngine(PageContext context, QObject* parent)
    : PageEngine(context, PageId::Upgrade, parent), start_(Timers()), handshake_(Timers()),
      packet_(Timers()), completion_(Timers()), reboot_(Timers())
{
    for (Exchange* exchange : {&start_, &handshake_, &packet_, &completion_, &reboot_}) {
        exchange->OnTimeOut([this, exchange] {
            // A part not written, or a matrix not back after its reboot.
            const bool writing = exchange == &packet_ || exchange == &completion_ ||
                                 (exchange == &start_ && upgrade.stage != 1);
            Fail(writing ? QStringLiteral("Upgrading %1 failed\r\n").arg(PartName())
                         : QStringLiteral("Write to Part_1.1.0.0 failed\r\n"),
                 UserTexts::kTimeOut);
            ConcludeNoAnswer(QStringLiteral("the firmware upgrade (%1)").arg(PartName()));
        });
    }
    EndOnLinkLoss({&start_, &handshake_, &packet_, &completion_, &reboot_});
    // A packet sent again goes with its header again (parts 1 and 2).
    packet_.OnResend([this] {
        if (upgrade.stage <= 2)
            SendPacketHeader();
    });
}

void UpgradeEngine::ActivatePage()
{
    CheckLinkThen([this] {
        if (!State().IsTcp())
            State().lineSettings.stopBits = 2;
        upgrade.refreshSent = true;
        SendUpgradeCommand(0x01, 0x01, 0x00, 0x00, 0x00, 0x00);
    });
}

void UpgradeEngine::OnPageShown(PageId page)
{
    if (page == PageId::Upgrade) {
        upgrade.refreshSent = false;
        upgrade.upgradeMode = false;
    }
    upgrade.pageChanged = true;
}

void UpgradeEngine::SendUpgradeCommand(int b2, int b3, int b4, int b7, int b8, int b10)
{
    SendCommand(FrameLayout::Upgrade, {b2, b3, b4, b7, b8, b10});
}

void UpgradeEngine::HandleFrame(const CommandFrame& frame)
{
    const bool tcp = State().IsTcp();
    if (IsStandbyFrame(frame)) {
        if (tcp && !upgrade.refreshSent)
            return;
        StopExchanges();
        upgrade.upgrading = false;
        ShowStandby();
        // The operator may try again once the matrix is back.
        emit upgradeButtonEnabled(true);
        return;
    }
    const bool deviceReply = frame[2] == 0x01 && frame[3] >= 0x01 && frame[3] <= 0x03;
    if (deviceReply && !upgrade.upgradeMode) {
        OnDeviceReply(frame);
        return;
    }
    // Over TCP the upgrade's replies count only after the Upgrade button.
    if (tcp && upgrade.pageChanged)
        return;
    OnUpgradeReply(frame);
}

void UpgradeEngine::OnDeviceReply(const CommandFrame& frame)
{
    switch (frame[3]) {
    case 0x01:
        if (frame[4] == 1)
            upgrade.deviceText = QStringLiteral("HDMI MATRIX");
        else if (frame[4] == 2)
            upgrade.deviceText = QStringLiteral("HDBT MATRIX");
        else if (frame[4] == 3)
            upgrade.deviceText = QStringLiteral("HDMI+HDBT etc MATRIX");
        SendUpgradeCommand(0x01, 0x02, 0x00, 0x00, 0x00, 0x00);
        break;
    case 0x02:
        upgrade.deviceName =
            QStringLiteral("%1 %2x%3").arg(upgrade.deviceText).arg(frame[4]).arg(frame[6]);
        upgrade.deviceText = QStringLiteral("Device: ") + upgrade.deviceName;
        SendUpgradeCommand(0x01, 0x03, 0x00, 0x00, 0x00, 0x00);
        break;
    default: {
        const QString version = QStringLiteral("%1.%2").arg(frame[4]).arg(frame[6]);
        emit deviceRead(upgrade.deviceName, version);
        emit deviceDescribed(upgrade.deviceText + QString(10, QLatin1Char(' ')) +
                             QStringLiteral("Version: ") + version);
        Conclude(OutcomeKind::Done);
        break;
    }
    }
}
