/*
 * Collects every trace record in one process-wide hub. Each Trace function builds a record, and
 * Record stamps it with both clocks and the transport's current place. Record prints it when its
 * category is on, hands it to each listener, then keeps it in a ring of the last
 * kRecentTraceRecords. TraceRaw is the exception: it goes only to standard error under
 * matrix.link.
 */
#include "Trace.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTime>

#include <map>

Q_LOGGING_CATEGORY(lcFrames, "matrix.frames", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLink, "matrix.link", QtWarningMsg)

namespace {
// Everything runs on the user-interface thread: no lock.
struct TraceHub {
    TraceRing recent{kRecentTraceRecords};
    QString tcpPlace;
    QString serialPlace;
    // Ordered by id, and ids only grow, so listeners hear records in the order they subscribed; an
    // id is never handed out twice.
    std::map<int, TraceListener> listeners;
    int nextId = 1;
    QElapsedTimer steady;

    TraceHub() { steady.start(); }
};

TraceHub& Hub()
{
    // Made on first use and shared by every function below.
    static TraceHub hub;
    return hub;
}

TraceChannel ChannelOf(Transport transport)
{
    return transport == Transport::Tcp ? TraceChannel::Tcp : TraceChannel::Serial;
}

QString Now()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"));
}

TraceRecord Made(TraceChannel channel, TraceKind kind, QByteArray bytes)
{
    TraceRecord record;
    record.channel = channel;
    record.kind = kind;
    record.bytes = std::move(bytes);
    return record;
}

// Keeps the record, hands it on, and prints it where its category is on.
void Record(TraceRecord record, const QLoggingCategory& category)
{
    TraceHub& hub = Hub();
    record.steadyMs = hub.steady.elapsed();
    record.wallMs = QDateTime::currentMSecsSinceEpoch();
    // Datagrams carry their port instead of a place.
    if (record.channel != TraceChannel::Udp)
        record.place = record.channel == TraceChannel::Tcp ? hub.tcpPlace : hub.serialPlace;
    // Logged under the category's name, and only after its own enabled check, as qCDebug would do.
    if (category.isDebugEnabled())
        QMessageLogger(nullptr, 0, nullptr, category.categoryName()).debug().noquote()
            << Now() << TraceText(record);
    // Listeners see the record before it is moved into the ring.
    for (const auto& [id, listener] : hub.listeners)
        listener(record);
    hub.recent.Append(std::move(record));
}
} // namespace

void EnableTrace()
{
    QLoggingCategory::setFilterRules(
        QStringLiteral("matrix.frames.debug=true\nmatrix.link.debug=true"));
}

void SetTracePlace(Transport transport, const QString& place)
{
    (transport == Transport::Tcp ? Hub().tcpPlace : Hub().serialPlace) = place;
}

const TraceRing& RecentTrace()
{
    return Hub().recent;
}

int ListenToTrace(TraceListener listener)
{
    TraceHub& hub = Hub();
    hub.listeners.emplace(hub.nextId, std::move(listener));
    // Returns the id just used and advances the counter for the next listener.
    return hub.nextId++;
}

void StopListeningToTrace(int id)
{
    Hub().listeners.erase(id);
}

void TraceSent(Transport transport, QByteArrayView bytes)
{
    Record(Made(ChannelOf(transport), TraceKind::Sent, bytes.toByteArray()), lcFrames());
}

void TraceReceived(Transport transport, const CommandFrame& frame, bool checksumTested)
{
    // The frame's bytes are copied, so the record outlives the frame.
    TraceRecord record =
        Made(ChannelOf(transport), TraceKind::Received,
             QByteArray(reinterpret_cast<const char*>(frame.data()), qsizetype(frame.size())));
    record.checksumTested = checksumTested;
    Record(std::move(record), lcFrames());
}

void TraceRaw(Transport transport, QByteArrayView bytes)
{
    // Bytes before framing: on standard error only, the frames they make are
    // recorded as the engines take them.
    qCDebug(lcLink).noquote() << Now() << ChannelText(ChannelOf(transport)) << "<-" << bytes.size()
                              << "bytes:" << HexOf(bytes.toByteArray());
}

void TraceDatagram(bool sent, quint16 port, QByteArrayView datagram)
{
    TraceRecord record = Made(TraceChannel::Udp, sent ? TraceKind::Sent : TraceKind::Received,
                              datagram.toByteArray());
    record.port = port;
    Record(std::move(record), lcFrames());
}

void TraceLink(Transport transport, const QString& event)
{
    // Events carry no bytes, so TraceText prints them without hex.
    TraceRecord record = Made(ChannelOf(transport), TraceKind::Event, {});
    record.event = event;
    Record(std::move(record), lcLink());
}
