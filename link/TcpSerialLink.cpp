/*
 * The concrete link over one QTcpSocket, one SerialPort and two broadcast channels, feeding their
 * events into Link's shared handling. OpenTcp builds a fresh socket for each attempt, and DropTcp
 * detaches and discards it. Serial bytes go to DeliverSerial, datagrams are re-emitted with the
 * port they came in on, and port-watcher changes become portsChanged.
 */
#include "TcpSerialLink.h"

#include "BroadcastTargets.h"
#include "NetDatagrams.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <QTimer>

TcpSerialLink::TcpSerialLink(LinkState& state, TimerHostFactory& timers, QObject* parent)
    : Link(state, timers, parent), search_(kSearchPort), configuration_(kNetConfigPort)
{
    for (BroadcastChannel* channel : {&search_, &configuration_}) {
        const quint16 port = channel == &search_ ? kSearchPort : kNetConfigPort;
        connect(
            channel, &BroadcastChannel::received, this,
            [this, port](const QByteArray& datagram) { emit datagramReceived(port, datagram); });
    }
    connect(&serial_, &SerialPort::received, this,
            [this](const QByteArray& bytes) { DeliverSerial(bytes); });
    connect(&serial_, &SerialPort::lost, this, &Link::serialLost);
    connect(&portWatcher_, &PortWatcher::changed, this, &Link::portsChanged);
}

TcpSerialLink::~TcpSerialLink()
{
    DropTcp();
}

void TcpSerialLink::OpenTcp(const QString& ip)
{
    if (!IsDottedIpv4(ip)) {
        // Reported like any other failed connect: after the caller returned.
        QTimer::singleShot(0, this, [this] { NoteTcpConnectResult(false); });
        return;
    }
    auto* socket = new QTcpSocket(this);
    socket_ = socket;
    connect(socket, &QTcpSocket::connected, this, [this] { NoteTcpConnectResult(true); });
    // An error while connecting ends the attempt as failed. After a connect it counts as the link
    // closing; otherwise it is dropped.
    connect(socket, &QTcpSocket::errorOccurred, this, [this] {
        if (TcpConnecting())
            NoteTcpConnectResult(false);
        else if (State().sockConnected)
            NoteTcpClosed();
    });
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        // NoteTcpClosed clears sockConnected, so when both errorOccurred and disconnected fire the
        // close is reported once.
        if (State().sockConnected)
            NoteTcpClosed();
    });
    connect(socket, &QTcpSocket::readyRead, this,
            [this, socket] { DeliverTcp(socket->readAll()); });
    socket->connectToHost(ip, kMatrixTcpPort);
}

bool TcpSerialLink::Broadcast(quint16 port, const QByteArray& payload)
{
    // Any port other than kSearchPort goes to the configuration channel.
    BroadcastChannel& channel = port == kSearchPort ? search_ : configuration_;
    // The networks are looked at when needed: one may have come up since.
    return channel.Send(payload, BroadcastTargets(broadcastAddress_));
}

void TcpSerialLink::DropTcp()
{
    if (!socket_)
        return;
    QTcpSocket* old = socket_;
    socket_ = nullptr;
    // Nothing the old socket reports reaches the link any more.
    old->disconnect(this);
    // abort drops the connection at once without flushing pending writes. Deletion then waits for
    // the event loop instead of happening inside this call.
    old->abort();
    old->deleteLater();
}

void TcpSerialLink::WriteTcp(QByteArrayView bytes)
{
    // Bytes sent while the socket is not connected are dropped, not queued.
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState)
        socket_->write(bytes.data(), bytes.size());
}

void TcpSerialLink::WriteSerial(QByteArrayView bytes)
{
    serial_.Write(bytes);
}

void TcpSerialLink::SetExtraPortPaths(const QStringList& paths)
{
    extraPortPaths_ = paths;
    portWatcher_.WatchPaths(paths);
}

QStringList TcpSerialLink::AvailablePorts() const
{
    // The ports the operator named come first, so the first one is chosen.
    QStringList names;
    for (const QString& path : extraPortPaths_) {
        // Named paths that do not exist now are left out, and duplicates are listed once.
        if (QFileInfo::exists(path) && !names.contains(path))
            names << path;
    }
    QStringList system;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        if (!names.contains(port.portName()))
            system << port.portName();
    }
    // Only the system ports are sorted; the named ones keep their given order in front, e.g.
    // [/dev/pts/3] + [COM1, COM3].
    system.sort();
    return names + system;
}

bool TcpSerialLink::OpenSerial(const QString& name)
{
    if (!serial_.Open(name, State().lineSettings))
        return false;
    serial_.StartMonitor();
    return true;
}

void TcpSerialLink::CloseSerial()
{
    serial_.RequestStop();
}
