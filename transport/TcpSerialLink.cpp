/*
 * Puts the link's rules on top of transports made lazily. The first call to System runs the
 * factory once and wires the transports' events back to the link's own handlers and signals. Every
 * later call gets the same object, or null. DropTcp, WriteTcp, WriteSerial, CloseSerial,
 * IsSerialOpen and SerialOpenProblem never make the transports; opening, broadcasting and listing
 * ports do. When the factory fails, its problem is printed once and then served as the serial open
 * problem.
 */
#include "TcpSerialLink.h"

#include "Trace.h"

#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

TcpSerialLink::TcpSerialLink(LinkState& state, TimerHostFactory& timers,
                             TransportsFactory transports, QObject* parent)
    : Link(state, timers, parent), factory_(std::move(transports))
{
}

TcpSerialLink::~TcpSerialLink()
{
    DropTcp();
}

Transports* TcpSerialLink::System() const
{
    // tried_ keeps a failed factory from running again: after one null result, every call returns
    // null at once.
    if (tried_)
        return system_.get();
    tried_ = true;
    // The transports call back into the link, which outlives them.
    auto* self = const_cast<TcpSerialLink*>(this);
    Transports::Events events;
    events.tcpConnected = [self] { self->NoteTcpConnectResult(true); };
    // One down event means two things. While a connect is pending it is that connect failing; once
    // connected it is the connection ending; otherwise it is ignored.
    events.tcpDown = [self] {
        if (self->TcpConnecting())
            self->NoteTcpConnectResult(false);
        else if (self->State().sockConnected)
            self->NoteTcpClosed();
    };
    events.tcpBytes = [self](QByteArrayView bytes) { self->DeliverTcp(bytes); };
    events.serialBytes = [self](QByteArrayView bytes) { self->DeliverSerial(bytes); };
    events.serialLost = [self](const QString& reason) { self->NoteSerialLost(reason); };
    events.datagram = [self](quint16 port, const QByteArray& datagram) {
        TraceDatagram(false, port, datagram);
        emit self->datagramReceived(port, datagram);
    };
    events.portsChanged = [self] { emit self->portsChanged(); };
    system_ = factory_(std::move(events), problem_);
    // Paths named before the transports existed are watched from now on.
    if (system_)
        system_->WatchPorts(extraPortPaths_);
    else
        QTextStream(stderr) << problem_ << "\n";
    return system_.get();
}

void TcpSerialLink::OpenTcp(const QString& ip)
{
    // An address that is not dotted IPv4 fails the same way as missing transports, and the
    // transports are not made for it.
    Transports* system = IsDottedIpv4(ip) ? System() : nullptr;
    if (!system) {
        // Reported like any other failed connect: after the caller returned.
        QTimer::singleShot(0, this, [this] { NoteTcpConnectResult(false); });
        return;
    }
    system->OpenTcp(ip);
}

bool TcpSerialLink::Broadcast(quint16 port, const QByteArray& payload)
{
    TraceDatagram(true, port, payload);
    Transports* system = System();
    return system && system->Broadcast(port, payload, broadcastAddress_);
}

void TcpSerialLink::DropTcp()
{
    if (system_)
        system_->DropTcp();
}

QString TcpSerialLink::WriteTcp(QByteArrayView bytes)
{
    return system_ ? system_->WriteTcp(bytes) : QString();
}

QString TcpSerialLink::WriteSerial(QByteArrayView bytes)
{
    return system_ ? system_->WriteSerial(bytes) : QString();
}

void TcpSerialLink::SetExtraPortPaths(const QStringList& paths)
{
    extraPortPaths_ = paths;
    if (system_)
        system_->WatchPorts(paths);
}

QStringList TcpSerialLink::AvailablePorts() const
{
    // The ports the operator named come first, so the first one is chosen.
    QStringList names;
    // Named paths keep the order given, skip paths that do not exist now, and drop repeats. System
    // ports already named are left out and the rest are sorted. So extra /dev/pts/3 with system
    // ttyUSB1, ttyUSB0 gives /dev/pts/3, ttyUSB0, ttyUSB1.
    for (const QString& path : extraPortPaths_) {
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
    system.sort();
    return names + system;
}

bool TcpSerialLink::OpenSerial(const QString& name)
{
    Transports* system = System();
    const bool opened = system && system->OpenSerial(name, State().lineSettings);
    TraceLink(Transport::Serial, opened ? QStringLiteral("opened %1").arg(name)
                                        : QStringLiteral("cannot open %1").arg(name));
    return opened;
}

void TcpSerialLink::CloseSerial()
{
    if (!system_)
        return;
    // Only a port that was open is traced as closed.
    if (system_->IsSerialOpen())
        TraceLink(Transport::Serial, QStringLiteral("closed"));
    system_->CloseSerial();
}

bool TcpSerialLink::IsSerialOpen() const
{
    return system_ && system_->IsSerialOpen();
}

QString TcpSerialLink::SerialOpenProblem() const
{
    // Without transports, this is the reason they could not be made.
    return system_ ? system_->SerialOpenProblem() : problem_;
}
