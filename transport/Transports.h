#pragma once

#include "LinkState.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// What the operating system gives the link: one TCP socket, one serial port,
// UDP broadcasts and the system's serial ports. The link keeps the rules; this
// makes only the calls, so that the program can load it after its first frame
// rather than before.
class Transports {
public:
    // How the transports report back, always from the event loop.
    struct Events {
        std::function<void()> tcpConnected;
        // A connect that failed, or a connection that ended.
        std::function<void()> tcpDown;
        std::function<void(QByteArrayView bytes)> tcpBytes;
        std::function<void(QByteArrayView bytes)> serialBytes;
        std::function<void(const QString& reason)> serialLost;
        std::function<void(quint16 port, const QByteArray& datagram)> datagram;
        // Serial ports may have come or gone.
        std::function<void()> portsChanged;
    };

    virtual ~Transports() = default;

    // Connects to ip:8000, replacing any earlier socket.
    virtual void OpenTcp(const QString& ip) = 0;
    // Abandons the socket without reporting anything.
    virtual void DropTcp() = 0;
    // Why the connected socket did not take every byte; empty when it did.
    virtual QString WriteTcp(QByteArrayView bytes) = 0;

    // The system's serial ports, by the names OpenSerial takes.
    virtual QStringList SystemPorts() const = 0;
    // Reports changes of these paths too (ports the system does not list).
    virtual void WatchPorts(const QStringList& paths) = 0;
    virtual bool OpenSerial(const QString& name, const LineSettings& settings) = 0;
    virtual void CloseSerial() = 0;
    virtual bool IsSerialOpen() const = 0;
    virtual QString SerialOpenProblem() const = 0;
    // Why the open port did not take every byte; empty when it did.
    virtual QString WriteSerial(QByteArrayView bytes) = 0;

    // Sends `payload` to `port` at the configured address, or with none at
    // every network's broadcast address; false when no socket can be made.
    virtual bool Broadcast(quint16 port, const QByteArray& payload,
                           const QString& broadcastAddress) = 0;
};

// Makes the transports; null, with `problem` said, when they cannot be had.
using TransportsFactory =
    std::function<std::unique_ptr<Transports>(Transports::Events events, QString& problem)>;
