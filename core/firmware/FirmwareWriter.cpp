/*
 * Drives the upgrade as a chain of five exchanges, where the reply that ends one exchange starts
 * the next. start_ sends each part's start command, handshake_ carries part 1's two confirmations,
 * packet_ sends each packet after its header, completion_ waits for the part's final reply, and
 * reboot_ polls the device type until the matrix is back. OnReply is the only entry point for
 * frames; it picks a handler by which exchange is active and takes the frame. All progress (stage,
 * part, packetIndex, handshakeStep) lives in the engine's UpgradeState. After each reboot the next
 * part starts at the previous part's end; when the image runs out, Succeed concludes.
 */
#include "FirmwareWriter.h"

#include "ByteView.h"
#include "FirmwareEngine.h"
#include "Requests.h"

FirmwareWriter::FirmwareWriter(FirmwareEngine& engine)
    : engine_(engine), start_(engine.Timers()), handshake_(engine.Timers()),
      packet_(engine.Timers()), completion_(engine.Timers()), reboot_(engine.Timers())
{
    // All five exchanges share one time-out handler, which tells them apart by address.
    for (Exchange* exchange : {&start_, &handshake_, &packet_, &completion_, &reboot_}) {
        exchange->OnTimeOut([this, exchange] {
            // A part not written, or a matrix not back after its reboot.
            const bool writing = exchange == &packet_ || exchange == &completion_ ||
                                 (exchange == &start_ && engine_.upgrade_.stage != 1);
            Fail(writing ? QStringLiteral("Upgrading %1 failed\r\n").arg(PartName())
                         : QStringLiteral("Write to Part_1.1.0.0 failed\r\n"),
                 NoticeKind::TimeOut);
            // The completion of a part is waited for once; the rest is asked again.
            engine_.ConcludeNoAnswer(QStringLiteral("the firmware upgrade (%1)").arg(PartName()),
                                     exchange != &completion_);
        });
    }
    // A packet sent again goes with its header again (parts 1 and 2).
    packet_.OnResend([this] {
        // Parts 3 and 4 resend only the packet, with no header.
        if (engine_.upgrade_.stage <= 2)
            SendPacketHeader();
    });
}

void FirmwareWriter::Begin()
{
    // Counters are reset before the first part, so a second upgrade starts from packet 0 with no
    // progress carried over.
    engine_.upgrade_.packetIndex = 0;
    engine_.upgrade_.progressCount = 0;
    engine_.upgrade_.upgrading = true;
    StartPart(0);
}

void FirmwareWriter::Stop()
{
    for (Exchange* exchange : {&start_, &handshake_, &packet_, &completion_, &reboot_})
        exchange->Cancel();
}

QString FirmwareWriter::PartName() const
{
    return engine_.upgrade_.stage <= 2 ? QStringLiteral("Part_%1.1.0.0").arg(engine_.upgrade_.stage)
                                       : QStringLiteral("Part_%1").arg(engine_.upgrade_.stage);
}

bool FirmwareWriter::PartsFit()
{
    const std::vector<std::uint8_t>& image = engine_.upgrade_.image;
    // Walks the image part by part, moving to each part's end offset. It stops at the first part
    // it cannot read and leaves that case to StartPart.
    for (std::size_t offset = 0; offset < image.size();) {
        const FirmwarePart part = PartAt(image, offset);
        if (part.number == 0)
            return true; // StartUpgradePart reports an image it cannot read
        // LastPacket() + 1 is the number of packets in the part; that count must stay within
        // kMaxPacketsPerPart.
        if (part.LastPacket() + 1 > kMaxPacketsPerPart) {
            const QString text =
                QStringLiteral("Part %1 is %2 bytes, more than %3 packets hold\r\n")
                    .arg(part.number)
                    .arg(part.DataLength())
                    .arg(kMaxPacketsPerPart);
            emit engine_.messageAdded(text);
            engine_.ShowMessage(NoticeKind::UpgradeFailed);
            // The text is trimmed so that the trailing "\r\n" meant for the Messages box is not
            // part of the outcome.
            engine_.Conclude(OutcomeKind::InvalidInput, text.trimmed());
            return false;
        }
        offset = part.end;
    }
    return true;
}

void FirmwareWriter::StartPart(std::size_t offset)
{
    const FirmwarePart part = PartAt(engine_.upgrade_.image, offset);
    // A part number of 0 means there is no readable part at this offset, so the upgrade ends here
    // without any command being sent.
    if (part.number == 0) {
        engine_.ShowMessage(NoticeKind::UpgradeFailed);
        engine_.upgrade_.upgrading = false;
        emit engine_.upgradeButtonEnabled(true);
        emit engine_.busyChanged(false);
        engine_.Conclude(OutcomeKind::InvalidInput,
                         QStringLiteral("The firmware image holds no part the matrix can take."));
        return;
    }
    // The stage always equals the number of the part under way, and each part starts its handshake
    // at step 0.
    engine_.upgrade_.part = part;
    engine_.upgrade_.stage = part.number;
    engine_.upgrade_.handshakeStep = 0;
    emit engine_.upgradeButtonEnabled(false);
    // Only parts 1 and 2 announce themselves and set the progress range, which is their data
    // length.
    if (part.number <= 2) {
        emit engine_.messageAdded(QStringLiteral("Upgrading %1...\r\n").arg(PartName()));
        emit engine_.progressRangeChanged(static_cast<int>(part.DataLength()));
    }
    // Part 4 has no reply of its own, so its start ends in a time-out
    // rather than hanging.
    const int number = part.number;
    // Part 3 answers on part 2's command.
    const int answering = number == 3 ? 2 : number;
    start_.Start(
        {{FirmwareEngine::kStartWaitMs, FirmwareEngine::kStartWaitMs}},
        [this, number] { engine_.Send(Request::FirmwareStart(number)); },
        [answering](const CommandFrame& frame) {
            // The matcher checks only the part number; OnReply decides whether a matched reply
            // means ready or refused.
            const auto reply = DecodeFirmwareReply(frame);
            return reply && reply->part == answering;
        });
}

Exchange::Matcher FirmwareWriter::PacketReplyOf(std::size_t index) const
{
    // Only the low byte of the index is compared; packet 257, for example, is matched by an
    // acknowledgement of 1.
    const int low = static_cast<int>(index & 0xFF);
    return PartReplyOf(engine_.upgrade_.stage, [low](const FirmwareReply& reply) {
        return reply.acknowledgedPacket == low || reply.partComplete;
    });
}

Exchange::Matcher FirmwareWriter::PartReplyOf(int part,
                                              std::function<bool(const FirmwareReply&)> is)
{
    return [part, is = std::move(is)](const CommandFrame& frame) {
        const auto reply = DecodeFirmwareReply(frame);
        // A reply with any status other than 0 never matches.
        return reply && reply->part == part && reply->status == 0 && is(*reply);
    };
}

void FirmwareWriter::OnReply(const CommandFrame& frame)
{
    // The matrix is back once it says its type is 1.
    if (DecodeDeviceReply(frame)) {
        // During an upgrade, device replies matter only to the reboot poll; the device type is
        // checked by reboot_'s matcher.
        if (engine_.upgrade_.upgradeMode && reboot_.Takes(frame))
            OnDeviceBack();
        return;
    }
    const auto reply = DecodeFirmwareReply(frame);
    // Firmware replies that arrive when no upgrade is running are ignored.
    if (!reply || !engine_.upgrade_.upgrading)
        return;
    // Only the reply the upgrade waits for moves it on.
    const int part = reply->part;
    if (start_.IsActive()) {
        if (!start_.Takes(frame))
            return;
        using namespace FrameValue;
        // Part 3 is ready when part 2 replies with kLast and the ready flag clear. Part 1 needs
        // kReady with a plain reply, and parts 2 and 4 need kReady with the ready flag clear.
        const bool ready = engine_.upgrade_.stage == 3
                               ? part == 2 && reply->status == kLast && reply->readyFlagClear
                               : part == engine_.upgrade_.stage && reply->status == kReady &&
                                     (part == 1 ? reply->plain : reply->readyFlagClear);
        if (ready)
            OnPartReady();
        else if (part == engine_.upgrade_.stage && part <= 2 && reply->status == kRefused &&
                 reply->plain)
            OnRefused();
        return;
    }
    // The order matters. A handshake reply is checked first. A frame that packet_ takes counts as
    // an acknowledgement when acknowledgedPacket tests true; otherwise, like any frame completion_
    // takes, it ends the part.
    if (handshake_.Takes(frame))
        OnHandshakeReply();
    else if (packet_.Takes(frame) && reply->acknowledgedPacket)
        OnAcknowledged();
    else if (packet_.Takes(frame) || completion_.Takes(frame))
        OnPartComplete();
}

void FirmwareWriter::OnRefused()
{
    const QString refusal = QStringLiteral("Write to %1 failed").arg(PartName());
    // Every exchange is stopped first, so no time-out can fire after the refusal has been
    // concluded.
    engine_.StopExchanges();
    // A refusal of part 1 appears as a notice; a refusal of part 2 goes to a message box through
    // refusalNoticed.
    if (engine_.upgrade_.stage == 1)
        engine_.ShowMessage(Notice(NoticeKind::PartWriteFailed, PartName()));
    else
        emit engine_.refusalNoticed(refusal);
    emit engine_.upgradeButtonEnabled(true);
    emit engine_.messageAdded(refusal + QStringLiteral("\r\n"));
    engine_.upgrade_.upgrading = false;
    emit engine_.busyChanged(false);
    engine_.Conclude(OutcomeKind::Refused, refusal);
}

void FirmwareWriter::OnPartReady()
{
    start_.Finish();
    // Parts 2 to 4 go straight to the packets.
    if (engine_.upgrade_.stage != 1) {
        StartTransfer();
        return;
    }
    // Part 1 has a handshake of two confirmations first.
    handshake_.Start(
        {{FirmwareEngine::kStartWaitMs, FirmwareEngine::kStartWaitMs},
         FirmwareEngine::kHandshakeDelayMs},
        [this] { engine_.Send(Request::FirmwareHandshake(false)); },
        PartReplyOf(1, [](const FirmwareReply& reply) { return reply.plain; }));
}

void FirmwareWriter::OnHandshakeReply()
{
    handshake_.Finish();
    // The first plain reply sends the second confirmation, FirmwareHandshake(true), with
    // kConfirmWaitMs waits; the second plain reply starts the transfer.
    if (engine_.upgrade_.handshakeStep == 0) {
        engine_.upgrade_.handshakeStep = 1;
        handshake_.Start(
            {{FirmwareEngine::kConfirmWaitMs, FirmwareEngine::kConfirmWaitMs}},
            [this] { engine_.Send(Request::FirmwareHandshake(true)); },
            PartReplyOf(1, [](const FirmwareReply& reply) { return reply.plain; }));
        return;
    }
    engine_.upgrade_.handshakeStep = 0;
    StartTransfer();
}

void FirmwareWriter::StartTransfer()
{
    // The header for packet 0 is sent at once; the packet itself is sent through packet_, with
    // kFirstPacketDelayMs as its delay.
    engine_.upgrade_.packetIndex = 0;
    SendPacketHeader();
    packet_.Start(
        {{FirmwareEngine::kPacketWaitMs, FirmwareEngine::kPacketWaitMs},
         FirmwareEngine::kFirstPacketDelayMs},
        [this] { SendPacket(); }, PacketReplyOf(0));
}

void FirmwareWriter::SendPacketHeader()
{
    // Packet 0 always has the ready form, even when it is also the last.
    const bool last = engine_.upgrade_.packetIndex > 0 &&
                      engine_.upgrade_.packetIndex == engine_.upgrade_.part.LastPacket();
    engine_.Send(Request::FirmwarePacketHeader(
        engine_.upgrade_.stage, static_cast<int>(engine_.upgrade_.packetIndex), last));
    if (engine_.upgrade_.stage <= 2) {
        // Progress is capped at the part's length. For a part 2.5 packets long, the third header
        // reports DataLength() rather than 3 × kPacketDataSize.
        engine_.upgrade_.progressCount =
            std::min((engine_.upgrade_.packetIndex + 1) * kPacketDataSize,
                     engine_.upgrade_.part.DataLength());
        emit engine_.progressChanged(static_cast<int>(engine_.upgrade_.progressCount));
    }
}

void FirmwareWriter::SendPacket()
{
    // The packet goes out as a raw block through SendBlock rather than as a framed Send.
    engine_.MatrixLink().SendBlock(
        AsByteView(
            PacketOf(engine_.upgrade_.image, engine_.upgrade_.part, engine_.upgrade_.packetIndex))
            .toByteArray());
}

void FirmwareWriter::OnAcknowledged()
{
    packet_.Finish();
    // Once the index passes LastPacket(), every packet has been acknowledged.
    ++engine_.upgrade_.packetIndex;
    if (engine_.upgrade_.packetIndex > engine_.upgrade_.part.LastPacket()) {
        // All sent: the part's completion is due; it is not waited for forever.
        completion_.Start({{FirmwareEngine::kPacketFinalWaitMs}}, {},
                          PartReplyOf(engine_.upgrade_.stage, [](const FirmwareReply& reply) {
                              return reply.partComplete;
                          }));
        return;
    }
    SendPacketHeader();
    // Packets after the first wait kPacketWaitMs first and kPacketFinalWaitMs after that.
    packet_.Start(
        {{FirmwareEngine::kPacketWaitMs, FirmwareEngine::kPacketFinalWaitMs},
         FirmwareEngine::kNextPacketDelayMs},
        [this] { SendPacket(); }, PacketReplyOf(engine_.upgrade_.packetIndex));
}

void FirmwareWriter::OnPartComplete()
{
    // Both exchanges are finished, because the completion can be taken by either of them.
    packet_.Finish();
    completion_.Finish();
    if (engine_.upgrade_.stage == 2)
        emit engine_.messageAdded(QStringLiteral("Part_2.1.0.0 upgrading complete\r\n"));
    emit engine_.messageAdded(QStringLiteral("System rebooting,Please wait...\r\n"));
    // Sends the device-type query kRebootPolls times, kRebootPollMs apart, until a reply reports
    // upAgain.
    reboot_.Start(
        {std::vector<int>(FirmwareEngine::kRebootPolls, FirmwareEngine::kRebootPollMs)},
        [this] { engine_.Send(Request::DeviceQuery(Command::DeviceType)); },
        [](const CommandFrame& frame) {
            const auto device = DecodeDeviceReply(frame);
            return device && device->upAgain;
        });
}

void FirmwareWriter::OnDeviceBack()
{
    reboot_.Finish();
    // Progress is reset so the next part's headers count from zero.
    engine_.upgrade_.progressCount = 0;
    emit engine_.messageAdded(QStringLiteral("System reboot ok\r\n"));
    if (engine_.upgrade_.stage == 1)
        emit engine_.messageAdded(QStringLiteral("Part_1.1.0.0 upgrading complete\r\n"));
    // The next part starts where this one ended; a part whose end reaches the image size was the
    // last one.
    if (engine_.upgrade_.part.end < engine_.upgrade_.image.size())
        StartPart(engine_.upgrade_.part.end);
    else
        Succeed();
}

void FirmwareWriter::Succeed()
{
    emit engine_.messageAdded(QStringLiteral("Firmware upgrade Successfully\r\n"));
    emit engine_.upgradeButtonEnabled(true);
    engine_.upgrade_.upgrading = false;
    emit engine_.busyChanged(false);
    engine_.Conclude(OutcomeKind::Done);
}

void FirmwareWriter::Fail(const QString& messages, const Notice& notice)
{
    // Fail does not conclude; the time-out handler calls ConcludeNoAnswer right after it.
    engine_.StopExchanges();
    engine_.ShowMessage(notice);
    emit engine_.upgradeButtonEnabled(true);
    emit engine_.messageAdded(messages);
    engine_.upgrade_.upgrading = false;
    emit engine_.busyChanged(false);
}
