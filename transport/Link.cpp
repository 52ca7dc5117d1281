/*
 * Keeps the rules of the link to the matrix on top of a Transports object that System() makes
 * lazily. The transports report through the callbacks EventsForTransports builds, which update
 * state_ and re-emit as signals. A TCP connect arms connectDeadline_, and the first of the
 * connected event, the down event or the deadline ends it with one tcpConnectFinished. Sends go on
 * state_.transport; a refused write closes that link and reports it. Bytes from the matrix reach
 * only the current receiver_.
 */
#include "Link.h"

#include "ByteView.h"
#include "Trace.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>

#include <algorithm>

Link::Link(TimerHostFactory& timers, TransportsFactory transports, QObject* parent)
    : QObject(parent), timers_(timers.CreateTimerHost()),
      connectDeadline_(*timers_,
                       [this] {
                           TraceLink(Transport::Tcp,
                                     QStringLiteral("no connection to %1:%2 in %3 ms")
                                         .arg(state_.matrixIp)
                                         .arg(kMatrixTcpPort)
                                         .arg(kConnectTimeoutMs));
                           DropTcp();
                           state_.sockConnected = false;
                           emit tcpConnectFinished(false);
                       }),
      factory_(std::move(transports))
{
}

Link::~Link()
{
    DropTcp();
}

Transports* Link::System() const
{
    // The factory is called at most once: tried_ keeps a failed one from being retried, and the
    // same result, null or not, is returned from then on.
    if (tried_)
        return system_.get();
    tried_ = true;
    // The transports call back into the link, which outlives them.
    system_ = factory_(const_cast<Link*>(this)->EventsForTransports(), problem_);
    if (system_)
        system_->WatchPorts(extraPortPaths_);
    else
        QTextStream(stderr) << problem_ << "\n";
    return system_.get();
}

Transports::Events Link::EventsForTransports()
{
    Transports::Events events;
    events.tcpConnected = [this] { NoteTcpConnectResult(true); };
    events.tcpDown = [this] { NoteTcpDown(); };
    events.tcpBytes = [this](QByteArrayView bytes) { DeliverTcp(bytes); };
    events.serialBytes = [this](QByteArrayView bytes) { DeliverSerial(bytes); };
    events.serialLost = [this](const QString& reason) { NoteSerialLost(reason); };
    events.datagram = [this](quint16 port, const QByteArray& datagram) {
        TraceDatagram(false, port, datagram);
        emit datagramReceived(port, datagram);
    };
    events.portsChanged = [this] { emit portsChanged(); };
    return events;
}

void Link::ChooseMatrix(const QString& ip, const QString& mac)
{
    state_.matrixIp = ip;
    state_.matrixMac = mac;
}

void Link::ConnectTcp(const QString& ip)
{
    DropTcp();
    state_.sockConnected = false;
    state_.matrixIp = ip;
    connectDeadline_.Start(kConnectTimeoutMs);
    SetTracePlace(Transport::Tcp, QStringLiteral("%1:%2").arg(ip).arg(kMatrixTcpPort));
    TraceLink(Transport::Tcp, QStringLiteral("connecting to %1:%2").arg(ip).arg(kMatrixTcpPort));
    // Text that is not dotted IPv4 never reaches the transports; like a missing transport it ends
    // in a queued failure.
    Transports* system = IsDottedIpv4(ip) ? System() : nullptr;
    if (!system) {
        // Reported like any other failed connect: after the caller returned.
        QTimer::singleShot(0, this, [this] { NoteTcpConnectResult(false); });
        return;
    }
    system->OpenTcp(ip);
}

void Link::CloseTcp()
{
    // Traces "closed" only when there was a connection or a pending attempt, so repeated closes
    // leave no trace.
    if (state_.sockConnected || connectDeadline_.IsRunning())
        TraceLink(Transport::Tcp, QStringLiteral("closed"));
    connectDeadline_.Stop();
    DropTcp();
    state_.sockConnected = false;
}

void Link::DropTcp()
{
    if (system_)
        system_->DropTcp();
}

void Link::SendFrame(const CommandFrame& frame)
{
    SendBlock(AsByteView(frame));
}

void Link::SendBlock(QByteArrayView bytes)
{
    // Every block is traced, even one that goes nowhere because the transports are missing or the
    // link is down.
    TraceSent(state_.transport, bytes);
    if (!system_)
        return;
    if (state_.IsTcp()) {
        // Read before the write, so a block counts as sent only when the socket was connected as
        // it was handed over.
        const bool open = state_.sockConnected;
        if (const QString problem = system_->WriteTcp(bytes); !problem.isEmpty()) {
            TraceLink(Transport::Tcp, QStringLiteral("lost: ") + problem);
            CloseTcp();
            // The reason first: what waits on the link ends with it.
            emit linkLost(Transport::Tcp, problem);
            emit tcpClosed();
        } else if (open) {
            ++blocksSent_;
        }
    } else if (const QString problem = system_->WriteSerial(bytes); !problem.isEmpty()) {
        CloseSerial();
        NoteSerialLost(problem);
    } else if (IsSerialOpen()) {
        ++blocksSent_;
    }
}

void Link::DeliverTcp(QByteArrayView bytes)
{
    TraceRaw(Transport::Tcp, bytes);
    if (receiver_)
        receiver_->OnTcpBytes(bytes);
}

void Link::DeliverSerial(QByteArrayView bytes)
{
    TraceRaw(Transport::Serial, bytes);
    if (receiver_)
        receiver_->OnSerialBytes(bytes);
}

void Link::NoteTcpConnectResult(bool connected)
{
    // Only a connect still under its deadline is reported; any other result is ignored.
    if (!connectDeadline_.IsRunning())
        return;
    connectDeadline_.Stop();
    TraceLink(Transport::Tcp,
              connected
                  ? QStringLiteral("connected to %1:%2").arg(state_.matrixIp).arg(kMatrixTcpPort)
                  : QStringLiteral("connection refused"));
    state_.sockConnected = connected;
    emit tcpConnectFinished(connected);
}

void Link::NoteTcpDown()
{
    // A socket that goes down while connecting is a failed connect, reported through
    // tcpConnectFinished(false) rather than tcpClosed.
    if (TcpConnecting()) {
        NoteTcpConnectResult(false);
        return;
    }
    if (!state_.sockConnected)
        return;
    TraceLink(Transport::Tcp, QStringLiteral("closed by the matrix"));
    state_.sockConnected = false;
    emit tcpClosed();
}

void Link::NoteSerialLost(const QString& reason)
{
    TraceLink(Transport::Serial, QStringLiteral("lost: ") + reason);
    emit serialLost(reason);
    emit linkLost(Transport::Serial, reason);
}

void Link::SetExtraPortPaths(const QStringList& paths)
{
    extraPortPaths_ = paths;
    // Without transports yet, the paths are kept and handed over when System() first makes them.
    if (system_)
        system_->WatchPorts(paths);
}

QStringList Link::AvailablePorts() const
{
    // The ports the operator named come first, so the first one is chosen.
    QStringList names;
    for (const QString& path : extraPortPaths_) {
        // Named paths that do not exist at this moment are left out, and duplicates are dropped.
        if (QFileInfo::exists(path) && !names.contains(path))
            names << path;
    }
    QStringList system;
    if (Transports* transports = System()) {
        for (const QString& port : transports->SystemPorts()) {
            if (!names.contains(port))
                system << port;
        }
    }
    // Only the system names are sorted; the named paths keep their order ahead of them. Example:
    // extra ["/tmp/ttyV1"] and system ["ttyUSB1", "ttyS0"] give ["/tmp/ttyV1", "ttyS0",
    // "ttyUSB1"].
    system.sort();
    return names + system;
}

bool Link::ConnectSerial(const QString& name)
{
    // The line settings go back to the defaults, 19200 8N2, on every connect.
    state_.lineSettings = LineSettings{};
    state_.comPortName = name;
    // comConnected follows the open result, so after a failed open the name stays remembered but
    // the port does not count as connected.
    state_.comConnected = OpenSerial(name);
    return state_.comConnected;
}

void Link::DisconnectSerial()
{
    state_.lineSettings = LineSettings{};
    state_.comConnected = false;
    CloseSerial();
}

bool Link::OpenSerial(const QString& name)
{
    Transports* system = System();
    const bool opened = system && system->OpenSerial(name, state_.lineSettings);
    SetTracePlace(Transport::Serial, name);
    TraceLink(Transport::Serial, opened ? QStringLiteral("opened %1").arg(name)
                                        : QStringLiteral("cannot open %1").arg(name));
    return opened;
}

void Link::CloseSerial()
{
    if (!system_)
        return;
    if (system_->IsSerialOpen())
        TraceLink(Transport::Serial, QStringLiteral("closed"));
    system_->CloseSerial();
}

bool Link::IsSerialOpen() const
{
    return system_ && system_->IsSerialOpen();
}

QString Link::SerialOpenProblem() const
{
    return system_ ? system_->SerialOpenProblem() : problem_;
}

bool Link::Broadcast(quint16 port, const QByteArray& payload)
{
    TraceDatagram(true, port, payload);
    Transports* system = System();
    // The address goes as text; the transports work out the targets on each broadcast.
    return system && system->Broadcast(port, payload, broadcastAddress_);
}
