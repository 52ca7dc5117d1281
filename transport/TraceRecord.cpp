/*
 * Turns a kept TraceRecord into text and a topic when someone reads it. FrameOf decides whether
 * the bytes are one command frame, and the describers from the command, EDID and firmware code
 * name what a frame, block or datagram means. TraceText joins ChannelText, DirectionText, HexOf
 * and MeaningOf into one line.
 */
#include "TraceRecord.h"

#include "Commands.h"
#include "EdidImage.h"
#include "FirmwareImage.h"
#include "FrameMeaning.h"

#include <algorithm>

namespace {
std::span<const std::uint8_t> BytesOf(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())};
}

// The bytes as one frame; nothing when they are not one.
std::optional<CommandFrame> FrameOf(const QByteArray& bytes)
{
    // Only exactly kFrameSize bytes that start with both frame-start bytes count; anything else is
    // treated as a raw block.
    if (bytes.size() != qsizetype(kFrameSize) || std::uint8_t(bytes[0]) != kFrameStart ||
        std::uint8_t(bytes[1]) != kFrameSecond)
        return std::nullopt;
    CommandFrame frame{};
    std::copy(bytes.begin(), bytes.end(), frame.begin());
    return frame;
}

QString BlockMeaning(qsizetype size)
{
    // Blocks are named by size alone: the EDID transfer size, the firmware packet size, or
    // otherwise just counted.
    if (size == qsizetype(kEdidTransferSize))
        return QStringLiteral("EDID block, %1 bytes").arg(size);
    if (size == qsizetype(kPacketSize))
        return QStringLiteral("firmware packet, %1 bytes").arg(size);
    return QStringLiteral("block of %1 bytes").arg(size);
}
} // namespace

QString ChannelText(TraceChannel channel)
{
    switch (channel) {
    case TraceChannel::Tcp:
        return QStringLiteral("tcp");
    case TraceChannel::Serial:
        return QStringLiteral("serial");
    case TraceChannel::Udp:
        break;
    }
    // Reached for Udp and for any value outside the enum.
    return QStringLiteral("udp");
}

QString LinkText(const TraceRecord& record)
{
    if (record.channel == TraceChannel::Udp)
        return QStringLiteral("udp %1").arg(record.port);
    // Before a place is set, only the channel name shows.
    return record.place.isEmpty() ? ChannelText(record.channel)
                                  : ChannelText(record.channel) + QLatin1Char(' ') + record.place;
}

QString DirectionText(TraceKind kind)
{
    switch (kind) {
    case TraceKind::Sent:
        return QStringLiteral("->");
    case TraceKind::Received:
        return QStringLiteral("<-");
    case TraceKind::Event:
        break;
    }
    return QStringLiteral("--");
}

QString HexOf(const QByteArray& bytes)
{
    const auto span = BytesOf(bytes);
    return QString::fromStdString(HexText(span.data(), span.size()));
}

QString MeaningOf(const TraceRecord& record)
{
    if (record.kind == TraceKind::Event)
        return record.event;
    if (record.channel == TraceChannel::Udp)
        return QString::fromStdString(DescribeDatagram(record.port, BytesOf(record.bytes)));
    // Sent bytes that are not a frame are blocks of a transfer. Received bytes that are not a
    // frame are reported as such. A received frame gets its reply meaning, marked when its
    // checksum is wrong, with a note on whether its engine tests it.
    const auto frame = FrameOf(record.bytes);
    if (record.kind == TraceKind::Sent)
        return frame ? QString::fromStdString(DescribeRequest(*frame))
                     : BlockMeaning(record.bytes.size());
    if (!frame)
        return QStringLiteral("%1 bytes, no frame").arg(record.bytes.size());
    QString meaning = QString::fromStdString(DescribeReply(*frame));
    if (!IsFrameIntact(*frame))
        meaning += record.checksumTested
                       ? QStringLiteral(", checksum wrong")
                       : QStringLiteral(", checksum wrong (not tested for this reply)");
    return meaning;
}

QString TraceText(const TraceRecord& record)
{
    QString text = ChannelText(record.channel) + QLatin1Char(' ') + DirectionText(record.kind);
    // Events have no bytes, so a serial open reads "serial -- opened /dev/ttyUSB0" with no hex in
    // between.
    if (!record.bytes.isEmpty())
        text += QLatin1Char(' ') + HexOf(record.bytes);
    return text + QLatin1Char(' ') + MeaningOf(record);
}

TraceTopic TopicOf(const TraceRecord& record)
{
    if (record.kind == TraceKind::Event)
        return TraceTopic::Link;
    if (record.channel == TraceChannel::Udp)
        return TraceTopic::Network;
    const auto frame = FrameOf(record.bytes);
    // Bytes that are not a frame are taken as transfer blocks. EDID-sized ones count as Edid; any
    // other size, a received fragment included, counts as Firmware.
    if (!frame)
        return record.bytes.size() == qsizetype(kEdidTransferSize) ? TraceTopic::Edid
                                                                   : TraceTopic::Firmware;
    switch (GroupOf(*frame)) {
    case Group::kRouting:
        return TraceTopic::Routing;
    case Group::kEdid:
        return TraceTopic::Edid;
    case Group::kSettings:
        return TraceTopic::Settings;
    case Group::kFirmware:
        return TraceTopic::Firmware;
    case Group::kStandby:
        return TraceTopic::Standby;
    // Groups without a topic of their own fall under Device.
    default:
        return TraceTopic::Device;
    }
}
