/*
 * Runs a firmware upgrade one part at a time over the matrix link. StartUpgrade checks the link
 * and the packet counts, then each part runs a chain of exchanges: start_ for the start command,
 * handshake_ for part 1's two confirmations, packet_ for each header and packet, completion_ for
 * the end of the part, and reboot_ polling until the matrix is back. OnDeviceBack then starts the
 * part at part.end or succeeds. OnUpgradeReply gives each frame to the exchange that takes it, and
 * each step finishes its exchange before starting the next. upgrade_ holds the shared state:
 * image, current part, stage, packet index and flags.
 */
#include "UpgradeEngine.h"

#include "ByteView.h"
#include "Requests.h"

QString UpgradeEngine::PartName() const
{
    return upgrade_.stage <= 2 ? QStringLiteral("Part_%1.1.0.0").arg(upgrade_.stage)
                               : QStringLiteral("Part_%1").arg(upgrade_.stage);
}

// The image is used as given; LoadFirmwareFile is the path that scrambles a file's bytes first.
void UpgradeEngine::Upgrade(std::vector<std::uint8_t> image, const QString& path)
{
    upgrade_.image = std::move(image);
    upgrade_.imagePath = path;
    StartUpgrade();
}

void UpgradeEngine::StartUpgrade()
{
    // upgradeMode makes HandleFrame pass device replies to OnUpgradeReply. Clearing pageChanged
    // lets replies over TCP count again.
    upgrade_.upgradeMode = true;
    upgrade_.pageChanged = false;
    // The device information is no longer read: its answers are the upgrade's now.
    deviceQuery_.Cancel();
    // What counts as an open link depends on the transport: the socket over TCP, the serial port
    // otherwise.
    const bool linkUp = State().IsTcp() ? State().sockConnected : PageLink().IsSerialOpen();
    if (!linkUp) {
        EndLinkDown();
        return;
    }
    // PartsFit reports and concludes on its own when it fails, and `upgrading` stays false.
    if (!PartsFit())
        return;
    // The counters are reset before the first part, which is read at offset 0 of the image.
    upgrade_.packetIndex = 0;
    upgrade_.progressCount = 0;
    upgrade_.upgrading = true;
    StartUpgradePart(0);
}

// Every part must fit the one-byte packet index, or nothing is sent at all.
bool UpgradeEngine::PartsFit()
{
    const std::vector<std::uint8_t>& image = upgrade_.image;
    for (std::size_t offset = 0; offset < image.size();) {
        const FirmwarePart part = PartAt(image, offset);
        if (part.number == 0)
            return true; // StartUpgradePart reports an image it cannot read
        // Packet indexes run from 0 through LastPacket, so LastPacket()+1 is the part's packet
        // count.
        if (part.LastPacket() + 1 > kMaxPacketsPerPart) {
            const QString text =
                QStringLiteral("Part %1 is %2 bytes, more than %3 packets hold\r\n")
                    .arg(part.number)
                    .arg(part.DataLength())
                    .arg(kMaxPacketsPerPart);
            emit messageAdded(text);
            ShowMessage(NoticeKind::UpgradeFailed);
            Conclude(OutcomeKind::InvalidInput, text.trimmed());
            return false;
        }
        offset = part.end;
    }
    return true;
}

void UpgradeEngine::StartUpgradePart(std::size_t offset)
{
    const FirmwarePart part = PartAt(upgrade_.image, offset);
    // Number 0 means PartAt found no part at this offset. The upgrade ends as invalid input, and
    // the button and tabs are released.
    if (part.number == 0) {
        ShowMessage(NoticeKind::UpgradeFailed);
        upgrade_.upgrading = false;
        emit upgradeButtonEnabled(true);
        emit tabLockChanged(false);
        Conclude(OutcomeKind::InvalidInput,
                 QStringLiteral("The firmware image holds no part the matrix can take."));
        return;
    }
    upgrade_.part = part;
    upgrade_.stage = part.number;
    upgrade_.handshakeStep = 0;
    emit upgradeButtonEnabled(false);
    // Only parts 1 and 2 get a message and a progress range; SendPacketHeader also reports
    // progress only for them.
    if (part.number <= 2) {
        emit messageAdded(QStringLiteral("Upgrading %1...\r\n").arg(PartName()));
        emit progressRangeChanged(static_cast<int>(part.DataLength()));
    }
    // Part 4 has no reply of its own, so its start ends in a time-out
    // rather than hanging.
    const int number = part.number;
    // Part 3 answers on part 2's command.
    const int answering = number == 3 ? 2 : number;
    // The matcher accepts any firmware reply from the answering part. Whether it means ready or
    // refused is decided in OnUpgradeReply.
    start_.Start(
        {{kStartWaitMs, kStartWaitMs}}, [this, number] { Send(Request::FirmwareStart(number)); },
        [answering](const CommandFrame& frame) {
            const auto reply = DecodeFirmwareReply(frame);
            return reply && reply->part == answering;
        });
}

// Only the low byte of the index is compared, as PartsFit keeps each part within the one-byte
// packet index. A part-complete reply also matches, so the last packet's answer can end the part.
Exchange::Matcher UpgradeEngine::PacketReplyOf(std::size_t index) const
{
    const int low = static_cast<int>(index & 0xFF);
    return PartReplyOf(upgrade_.stage, [low](const FirmwareReply& reply) {
        return reply.acknowledgedPacket == low || reply.partComplete;
    });
}

// Also requires status 0. start_ uses a matcher of its own because it must also see refusals and
// part 3's answer given under part 2.
Exchange::Matcher UpgradeEngine::PartReplyOf(int part, std::function<bool(const FirmwareReply&)> is)
{
    return [part, is = std::move(is)](const CommandFrame& frame) {
        const auto reply = DecodeFirmwareReply(frame);
        return reply && reply->part == part && reply->status == 0 && is(*reply);
    };
}

void UpgradeEngine::OnUpgradeReply(const CommandFrame& frame)
{
    // The matrix is back once it says its type is 1.
    if (DecodeDeviceReply(frame)) {
        // During an upgrade, a device reply counts only when reboot_ takes it; otherwise it is
        // dropped here.
        if (upgrade_.upgradeMode && reboot_.Takes(frame))
            OnDeviceBack();
        return;
    }
    const auto reply = DecodeFirmwareReply(frame);
    if (!reply || !upgrade_.upgrading)
        return;
    // Only the reply the upgrade waits for moves it on.
    const int part = reply->part;
    if (start_.IsActive()) {
        if (!start_.Takes(frame))
            return;
        using namespace FrameValue;
        // For stage 3 the ready answer is part 2's last-status reply with the ready flag clear.
        // For every other stage it is the stage's own ready reply: plain for part 1, ready flag
        // clear for the rest.
        const bool ready = upgrade_.stage == 3
                               ? part == 2 && reply->status == kLast && reply->readyFlagClear
                               : part == upgrade_.stage && reply->status == kReady &&
                                     (part == 1 ? reply->plain : reply->readyFlagClear);
        if (ready)
            OnPartReady();
        else if (part == upgrade_.stage && part <= 2 && reply->status == kRefused && reply->plain)
            OnRefused();
        return;
    }
    // The exchanges are tried in this order, and only the first that takes the frame moves the
    // upgrade on.
    if (handshake_.Takes(frame))
        OnHandshakeReply();
    else if (packet_.Takes(frame) && reply->acknowledgedPacket)
        OnAcknowledged();
    else if (packet_.Takes(frame) || completion_.Takes(frame))
        OnPartComplete();
}

void UpgradeEngine::OnRefused()
{
    const QString refusal = QStringLiteral("Write to %1 failed").arg(PartName());
    StopExchanges();
    // A refusal of part 1 shows a popup naming the part; other parts are reported through
    // refusalNoticed.
    if (upgrade_.stage == 1)
        ShowMessage(Notice(NoticeKind::PartWriteFailed, PartName()));
    else
        emit refusalNoticed(refusal);
    emit upgradeButtonEnabled(true);
    emit messageAdded(refusal + QStringLiteral("\r\n"));
    upgrade_.upgrading = false;
    emit tabLockChanged(false);
    Conclude(OutcomeKind::Refused, refusal);
}

void UpgradeEngine::OnPartReady()
{
    // start_ is finished before the next exchange starts.
    start_.Finish();
    if (upgrade_.stage != 1) {
        StartTransfer();
        return;
    }
    // Part 1 has a handshake of two confirmations first.
    handshake_.Start(
        {{kStartWaitMs, kStartWaitMs}, kHandshakeDelayMs},
        [this] { Send(Request::FirmwareHandshake(false)); },
        PartReplyOf(1, [](const FirmwareReply& reply) { return reply.plain; }));
}

void UpgradeEngine::OnHandshakeReply()
{
    handshake_.Finish();
    // The first confirmation sends FirmwareHandshake(false); its reply sends
    // FirmwareHandshake(true) with kConfirmWaitMs. The step is reset to 0 afterwards, so the next
    // run starts with the first confirmation again.
    if (upgrade_.handshakeStep == 0) {
        upgrade_.handshakeStep = 1;
        handshake_.Start(
            {{kConfirmWaitMs, kConfirmWaitMs}}, [this] { Send(Request::FirmwareHandshake(true)); },
            PartReplyOf(1, [](const FirmwareReply& reply) { return reply.plain; }));
        return;
    }
    upgrade_.handshakeStep = 0;
    StartTransfer();
}

void UpgradeEngine::StartTransfer()
{
    // Each part's transfer begins at packet 0. The header is sent at once here, and the packet
    // itself through packet_'s send action.
    upgrade_.packetIndex = 0;
    SendPacketHeader();
    packet_.Start(
        {{kPacketWaitMs, kPacketWaitMs}, kFirstPacketDelayMs}, [this] { SendPacket(); },
        PacketReplyOf(0));
}

void UpgradeEngine::SendPacketHeader()
{
    // Packet 0 always has the ready form, even when it is also the last.
    const bool last =
        upgrade_.packetIndex > 0 && upgrade_.packetIndex == upgrade_.part.LastPacket();
    Send(Request::FirmwarePacketHeader(upgrade_.stage, static_cast<int>(upgrade_.packetIndex),
                                       last));
    // Progress is in bytes: (index+1)*kPacketDataSize, capped at DataLength so that a short last
    // packet shows the whole length.
    if (upgrade_.stage <= 2) {
        upgrade_.progressCount =
            std::min((upgrade_.packetIndex + 1) * kPacketDataSize, upgrade_.part.DataLength());
        emit progressChanged(static_cast<int>(upgrade_.progressCount));
    }
}

void UpgradeEngine::SendPacket()
{
    PageLink().SendBlock(
        AsByteView(PacketOf(upgrade_.image, upgrade_.part, upgrade_.packetIndex)).toByteArray());
}

void UpgradeEngine::OnAcknowledged()
{
    // Once the index passes LastPacket, completion_ waits once with no send action, since the
    // part-complete reply is all that is left.
    packet_.Finish();
    ++upgrade_.packetIndex;
    if (upgrade_.packetIndex > upgrade_.part.LastPacket()) {
        // All sent: the part's completion is due; it is not waited for forever.
        completion_.Start({{kPacketFinalWaitMs}}, {},
                          PartReplyOf(upgrade_.stage, [](const FirmwareReply& reply) {
                              return reply.partComplete;
                          }));
        return;
    }
    SendPacketHeader();
    packet_.Start(
        {{kPacketWaitMs, kPacketFinalWaitMs}, kNextPacketDelayMs}, [this] { SendPacket(); },
        PacketReplyOf(upgrade_.packetIndex));
}

void UpgradeEngine::OnPartComplete()
{
    // Both are finished because OnUpgradeReply reaches here through either packet_ or completion_.
    packet_.Finish();
    completion_.Finish();
    if (upgrade_.stage == 2)
        emit messageAdded(QStringLiteral("Part_2.1.0.0 upgrading complete\r\n"));
    emit messageAdded(QStringLiteral("System rebooting,Please wait...\r\n"));
    // Polls the device type kRebootPolls times, every kRebootPollMs, until a reply says the matrix
    // is up again.
    reboot_.Start(
        {std::vector<int>(kRebootPolls, kRebootPollMs)},
        [this] { Send(Request::DeviceQuery(Command::DeviceType)); },
        [](const CommandFrame& frame) {
            const auto device = DecodeDeviceReply(frame);
            return device && device->upAgain;
        });
}

void UpgradeEngine::OnDeviceBack()
{
    reboot_.Finish();
    upgrade_.progressCount = 0;
    emit messageAdded(QStringLiteral("System reboot ok\r\n"));
    if (upgrade_.stage == 1)
        emit messageAdded(QStringLiteral("Part_1.1.0.0 upgrading complete\r\n"));
    // The next part begins where this one ended; when the image is used up, the upgrade succeeds.
    if (upgrade_.part.end < upgrade_.image.size())
        StartUpgradePart(upgrade_.part.end);
    else
        Succeed();
}

void UpgradeEngine::Succeed()
{
    emit messageAdded(QStringLiteral("Firmware upgrade Successfully\r\n"));
    emit upgradeButtonEnabled(true);
    upgrade_.upgrading = false;
    emit tabLockChanged(false);
    Conclude(OutcomeKind::Done);
}

// Fail does not conclude; its callers do so, as the time-out handler does with ConcludeNoAnswer.
void UpgradeEngine::Fail(const QString& messages, const Notice& popup)
{
    StopExchanges();
    ShowMessage(popup);
    emit upgradeButtonEnabled(true);
    emit messageAdded(messages);
    upgrade_.upgrading = false;
    emit tabLockChanged(false);
}

void UpgradeEngine::StopExchanges()
{
    // deviceQuery_ is cancelled too, so a device-information reading in progress also ends.
    for (Exchange* exchange :
         {&start_, &handshake_, &packet_, &completion_, &reboot_, &deviceQuery_})
        exchange->Cancel();
}
