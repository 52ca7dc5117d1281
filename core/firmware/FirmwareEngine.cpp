/*
 * Routes each incoming frame either to the device-information reader or to the firmware writer,
 * and holds the UpgradeState that both helpers read and change. ReadDeviceInfo opens a
 * DeviceAnswer and starts the reader, and the deviceRead and deviceSizeRead signals fill that
 * answer in. LoadFirmwareFile or Upgrade puts an image in place. StartUpgrade then sets
 * upgradeMode, so device replies go to the writer from then on, and it starts the writer only when
 * the link is up and every part fits. A standby frame stops both helpers and gives the Upgrade
 * button back.
 */
#include "FirmwareEngine.h"

#include "ByteView.h"
#include "FailureReasons.h"
#include "RegularFile.h"

FirmwareEngine::FirmwareEngine(EngineContext context, QObject* parent)
    : LinkEngine(context, parent), writer_(*this), device_(*this)
{
    // Both helpers' exchanges are handed to the base engine here, the writer's five as one list
    // and the reader's single one wrapped in a list.
    TrackExchanges(writer_.Waiting());
    TrackExchanges({&device_.Waiting()});
    connect(this, &FirmwareEngine::deviceRead, this,
            [this](const QString& device, const QString& version) {
                // Asked returns null when no caller is waiting for a DeviceAnswer; in that case
                // the values go nowhere and the signal only reaches its other listeners.
                if (auto* read = Asked<DeviceAnswer>()) {
                    read->device = device;
                    read->version = version;
                }
            });
    connect(this, &FirmwareEngine::deviceSizeRead, this, [this](int inputs, int outputs) {
        if (auto* read = Asked<DeviceAnswer>())
            read->size = MatrixSize{inputs, outputs};
    });
}

std::shared_ptr<DeviceAnswer> FirmwareEngine::ReadDeviceInfo()
{
    auto answer = Ask<DeviceAnswer>();
    CheckLinkThen([this] {
        // Marks that a device query went out, so that HandleFrame accepts a standby frame over TCP
        // from now on.
        upgrade_.refreshSent = true;
        device_.Ask(Command::DeviceType);
    });
    return answer;
}

void FirmwareEngine::LeaveUpgradeMode()
{
    upgrade_.refreshSent = false;
    upgrade_.upgradeMode = false;
}

void FirmwareEngine::HandleFrame(const CommandFrame& frame)
{
    const bool tcp = State().IsTcp();
    if (IsStandbyFrame(frame)) {
        // Over TCP, a standby frame that arrives before any device query has been sent is dropped.
        if (tcp && !upgrade_.refreshSent)
            return;
        StopExchanges();
        upgrade_.upgrading = false;
        ShowStandby();
        // The operator may try again once the matrix is back.
        emit upgradeButtonEnabled(true);
        return;
    }
    const auto device = DecodeDeviceReply(frame);
    // Once upgradeMode is set, device replies fall through to the writer, which uses them to tell
    // when the matrix has come back after a reboot.
    if (device && !upgrade_.upgradeMode) {
        device_.OnReply(frame, *device);
        return;
    }
    // Over TCP the upgrade's replies count only after the Upgrade button.
    if (tcp && upgrade_.upgradeRepliesIgnored)
        return;
    writer_.OnReply(frame);
}

void FirmwareEngine::LoadFirmwareFile(const QString& path)
{
    // The image holds 200,000 bytes; nothing is read past them.
    const RegularFile file = ReadRegularFile(path, qint64(kFirmwareCapacity));
    QString problem = file.problem;
    // A read that reports no problem is still refused when it is empty or longer than the
    // capacity.
    if (problem.isEmpty() && file.size == 0)
        problem = QStringLiteral("empty");
    else if (problem.isEmpty() && file.size > qint64(kFirmwareCapacity))
        problem = QStringLiteral("over %1 bytes").arg(kFirmwareCapacity);
    if (!problem.isEmpty()) {
        // A refused file is reported three ways: a notice, a line in the Messages box and the
        // reason given to Explain.
        ShowMessage(NoticeKind::NotFirmware);
        emit messageAdded(QStringLiteral("%1: %2\r\n").arg(path, problem));
        Explain(FailureReasons::kFileRejected.arg(path, problem));
        return;
    }
    // A new file replaces the whole image, so nothing of an earlier one is sent.
    upgrade_.image = ScrambleFirmware(AsBytes(file.bytes));
    upgrade_.imagePath = path;
    emit imageLoaded(path);
}

std::shared_ptr<Answer> FirmwareEngine::Upgrade(std::vector<std::uint8_t> image,
                                                const QString& path)
{
    // The answer is returned while the upgrade is still running; it is settled later, when the
    // writer concludes.
    auto answer = Ask();
    upgrade_.image = std::move(image);
    upgrade_.imagePath = path;
    StartUpgrade();
    return answer;
}

void FirmwareEngine::StartUpgrade()
{
    // Upgrade replies now count over TCP as well, until StopTakingReplies sets the flag again.
    upgrade_.upgradeMode = true;
    upgrade_.upgradeRepliesIgnored = false;
    // The device information is no longer read: its answers are the upgrade's now.
    device_.Stop();
    // Over TCP the link is up when the socket is connected; otherwise it is up when the serial
    // port is open.
    const bool linkUp = State().IsTcp() ? State().sockConnected : MatrixLink().IsSerialOpen();
    if (!linkUp) {
        EndLinkDown();
        return;
    }
    // PartsFit reports and concludes by itself when it refuses the image.
    if (!writer_.PartsFit())
        return;
    writer_.Begin();
}

void FirmwareEngine::StopExchanges()
{
    writer_.Stop();
    device_.Stop();
}
