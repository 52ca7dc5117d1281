#include "Trace.h"

#include "FrameMeaning.h"

#include <QTime>

Q_LOGGING_CATEGORY(lcFrames, "matrix.frames", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLink, "matrix.link", QtWarningMsg)

namespace {
QString Hex(QByteArrayView bytes)
{
    return QString::fromStdString(
        HexText(reinterpret_cast<const std::uint8_t*>(bytes.data()), std::size_t(bytes.size())));
}

QString Prefix(Transport transport, const char* direction)
{
    return QStringLiteral("%1 %2 %3")
        .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")),
             transport == Transport::Tcp ? QStringLiteral("tcp") : QStringLiteral("serial"),
             QLatin1String(direction));
}
} // namespace

void EnableTrace()
{
    QLoggingCategory::setFilterRules(
        QStringLiteral("matrix.frames.debug=true\nmatrix.link.debug=true"));
}

void TraceSent(Transport transport, QByteArrayView bytes)
{
    if (!lcFrames().isDebugEnabled())
        return;
    const bool frame = bytes.size() == qsizetype(kFrameSize) &&
                       std::uint8_t(bytes[0]) == kFrameStart &&
                       std::uint8_t(bytes[1]) == kFrameSecond;
    QString meaning;
    if (frame) {
        CommandFrame sent{};
        std::copy(bytes.begin(), bytes.end(), sent.begin());
        meaning = QString::fromStdString(DescribeRequest(sent));
    } else {
        meaning = QStringLiteral("block of %1 bytes").arg(bytes.size());
    }
    qCDebug(lcFrames).noquote() << Prefix(transport, "->") << Hex(bytes) << meaning;
}

void TraceReceived(Transport transport, const CommandFrame& frame, bool checksumTested)
{
    if (!lcFrames().isDebugEnabled())
        return;
    QString meaning = QString::fromStdString(DescribeReply(frame));
    if (!IsFrameIntact(frame))
        meaning += checksumTested ? QStringLiteral(", checksum wrong")
                                  : QStringLiteral(", checksum wrong (not tested for this reply)");
    const auto* bytes = reinterpret_cast<const char*>(frame.data());
    qCDebug(lcFrames).noquote() << Prefix(transport, "<-")
                                << Hex(QByteArrayView(bytes, qsizetype(frame.size()))) << meaning;
}

void TraceRaw(Transport transport, QByteArrayView bytes)
{
    qCDebug(lcLink).noquote() << Prefix(transport, "<-") << bytes.size() << "bytes:" << Hex(bytes);
}

void TraceDatagram(bool sent, quint16 port, QByteArrayView datagram)
{
    if (!lcFrames().isDebugEnabled())
        return;
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(datagram.data()),
                          std::size_t(datagram.size()));
    qCDebug(lcFrames).noquote() << QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"))
                                << "udp" << (sent ? "->" : "<-") << Hex(datagram)
                                << QString::fromStdString(DescribeDatagram(port, bytes));
}

void TraceLink(Transport transport, const QString& event)
{
    qCDebug(lcLink).noquote() << Prefix(transport, "--") << event;
}
