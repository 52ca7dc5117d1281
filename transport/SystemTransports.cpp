/*
 * Implements Transports on the system objects it owns, turning each one's Qt signal into the
 * matching Events callback, so the link deals with one interface. Broadcasts on kSearchPort use
 * the search channel and all others the configuration channel.
 */
#include "SystemTransports.h"

#include "BroadcastTargets.h"
#include "NetDatagrams.h"

#include <QSerialPortInfo>

SystemTransports::SystemTransports(Events events)
    : events_(std::move(events)), search_(kSearchPort), configuration_(kNetConfigPort)
{
    for (BroadcastChannel* channel : {&search_, &configuration_}) {
        // Each channel's datagrams are tagged with the port of the channel they arrived on.
        const quint16 port = channel == &search_ ? kSearchPort : kNetConfigPort;
        connect(channel, &BroadcastChannel::received, this,
                [this, port](const QByteArray& datagram) { events_.datagram(port, datagram); });
    }
    connect(&serial_, &SerialPort::received, this,
            [this](const QByteArray& bytes) { events_.serialBytes(bytes); });
    connect(&serial_, &SerialPort::lost, this,
            [this](const QString& reason) { events_.serialLost(reason); });
    connect(&portWatcher_, &PortWatcher::changed, this, [this] { events_.portsChanged(); });
    connect(&tcp_, &TcpConnection::connected, this, [this] { events_.tcpConnected(); });
    connect(&tcp_, &TcpConnection::down, this, [this] { events_.tcpDown(); });
    connect(&tcp_, &TcpConnection::received, this,
            [this](const QByteArray& bytes) { events_.tcpBytes(bytes); });
}

QStringList SystemTransports::SystemPorts() const
{
    QStringList names;
    // Names as QSerialPortInfo lists them, without "/dev/"; SerialPort::Open accepts these as well
    // as paths.
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
        names << port.portName();
    return names;
}

bool SystemTransports::OpenSerial(const QString& name, const LineSettings& settings)
{
    if (!serial_.Open(name, settings))
        return false;
    // Bytes are forwarded from the moment the open succeeds.
    serial_.StartMonitor();
    return true;
}

bool SystemTransports::Broadcast(quint16 port, const QByteArray& payload,
                                 const QString& broadcastAddress)
{
    // Any port other than kSearchPort goes to the configuration channel.
    BroadcastChannel& channel = port == kSearchPort ? search_ : configuration_;
    // The networks are looked at when needed: one may have come up since.
    return channel.Send(payload, BroadcastTargets(broadcastAddress));
}

// Creating these cannot fail here, so the problem text is left untouched.
std::unique_ptr<Transports> CreateSystemTransports(Transports::Events events, QString&)
{
    return std::make_unique<SystemTransports>(std::move(events));
}
