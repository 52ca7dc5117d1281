/*
 * Builds the upgrade page's engine: six exchanges on the page's timers, their time-out handling,
 * and the routing of incoming frames. HandleFrame stops everything on a standby frame. It passes
 * device replies outside upgrade mode to the device-information chain, which asks for type, size
 * and firmware version, each after the last is answered, and passes everything else to
 * OnUpgradeReply. refreshSent, upgradeMode and pageChanged in upgrade_ decide which frames count;
 * ActivatePage, OnPageShown and StartUpgrade set them.
 */
#include "UpgradeEngine.h"

#include "Requests.h"
#include "Trace.h"

UpgradeEngine::UpgradeEngine(PageContext context, QObject* parent)
    : PageEngine(context, PageId::Upgrade, parent), start_(Timers()), handshake_(Timers()),
      packet_(Timers()), completion_(Timers()), reboot_(Timers()), deviceQuery_(Timers())
{
    // The five upgrade exchanges share one time-out handler. deviceQuery_ has its own, so its
    // time-out never fails an upgrade.
    for (Exchange* exchange : {&start_, &handshake_, &packet_, &completion_, &reboot_}) {
        exchange->OnTimeOut([this, exchange] {
            // A part not written, or a matrix not back after its reboot.
            const bool writing = exchange == &packet_ || exchange == &completion_ ||
                                 (exchange == &start_ && upgrade_.stage != 1);
            Fail(writing ? QStringLiteral("Upgrading %1 failed\r\n").arg(PartName())
                         : QStringLiteral("Write to Part_1.1.0.0 failed\r\n"),
                 NoticeKind::TimeOut);
            // The completion of a part is waited for once; the rest is asked again.
            ConcludeNoAnswer(QStringLiteral("the firmware upgrade (%1)").arg(PartName()),
                             exchange != &completion_);
        });
    }
    deviceQuery_.OnTimeOut([this] {
        ConcludeNoAnswer(QStringLiteral("the question for the device information"), false);
    });
    TrackExchanges({&start_, &handshake_, &packet_, &completion_, &reboot_, &deviceQuery_});
    // A packet sent again goes with its header again (parts 1 and 2).
    packet_.OnResend([this] {
        if (upgrade_.stage <= 2)
            SendPacketHeader();
    });
}

void UpgradeEngine::ActivatePage()
{
    CheckLinkThen([this] {
        // refreshSent is set only after the link check, when the device type is asked. Over TCP,
        // standby frames before that are ignored.
        upgrade_.refreshSent = true;
        AskDevice(Command::DeviceType);
    });
}

void UpgradeEngine::OnPageShown(PageId page)
{
    if (page == PageId::Upgrade) {
        // Showing this page clears upgradeMode, so device replies go back to the information
        // chain. Showing any page sets pageChanged, so over TCP upgrade replies are dropped until
        // StartUpgrade clears it.
        upgrade_.refreshSent = false;
        upgrade_.upgradeMode = false;
    }
    upgrade_.pageChanged = true;
}

void UpgradeEngine::HandleFrame(const CommandFrame& frame)
{
    const bool tcp = State().IsTcp();
    if (IsStandbyFrame(frame)) {
        if (tcp && !upgrade_.refreshSent)
            return;
        // A standby frame cancels every exchange, including the device question, and ends any
        // upgrade.
        StopExchanges();
        upgrade_.upgrading = false;
        ShowStandby();
        // The operator may try again once the matrix is back.
        emit upgradeButtonEnabled(true);
        return;
    }
    const auto device = DecodeDeviceReply(frame);
    if (device && !upgrade_.upgradeMode) {
        OnDeviceReply(frame, *device);
        return;
    }
    // Over TCP the upgrade's replies count only after the Upgrade button.
    if (tcp && upgrade_.pageChanged)
        return;
    OnUpgradeReply(frame);
}

void UpgradeEngine::AskDevice(Command query)
{
    // Waits once, for kDeviceAnswerMs. The matcher checks the query kind, so an answer to another
    // question does not finish it.
    deviceQuery_.Start(
        {{kDeviceAnswerMs}}, [this, query] { Send(Request::DeviceQuery(query)); },
        [query](const CommandFrame& reply) {
            const auto device = DecodeDeviceReply(reply);
            return device && device->query == query;
        });
}

void UpgradeEngine::OnDeviceReply(const CommandFrame& frame, const DeviceReply& reply)
{
    // Only the answer to the question asked moves the reading on; a late one
    // would start it over.
    if (!deviceQuery_.Takes(frame)) {
        TraceLink(State().transport, QStringLiteral("device reply not asked for, dropped"));
        return;
    }
    deviceQuery_.Finish();
    switch (reply.query) {
    case Command::DeviceType:
        // A type other than 1..3 leaves deviceText unchanged.
        if (reply.first == 1)
            upgrade_.deviceText = QStringLiteral("HDMI MATRIX");
        else if (reply.first == 2)
            upgrade_.deviceText = QStringLiteral("HDBT MATRIX");
        else if (reply.first == 3)
            upgrade_.deviceText = QStringLiteral("HDMI+HDBT etc MATRIX");
        AskDevice(Command::DeviceSize);
        break;
    case Command::DeviceSize:
        // For example, type 1 and size 8 by 8 give "HDMI MATRIX 8x8" and then "Device: HDMI MATRIX
        // 8x8".
        upgrade_.deviceName =
            QStringLiteral("%1 %2x%3").arg(upgrade_.deviceText).arg(reply.first).arg(reply.second);
        upgrade_.deviceText = QStringLiteral("Device: ") + upgrade_.deviceName;
        AskDevice(Command::FirmwareVersion);
        break;
    default: {
        // A reply of 1 and 2 gives "1.2". deviceDescribed joins it to deviceText with ten spaces
        // between.
        const QString version = QStringLiteral("%1.%2").arg(reply.first).arg(reply.second);
        emit deviceRead(upgrade_.deviceName, version);
        emit deviceDescribed(upgrade_.deviceText + QString(10, QLatin1Char(' ')) +
                             QStringLiteral("Version: ") + version);
        Conclude(OutcomeKind::Done);
        break;
    }
    }
}
