#pragma once

#include "BroadcastChannel.h"
#include "PortWatcher.h"
#include "SerialPort.h"
#include "TcpConnection.h"
#include "Transports.h"

#include <QObject>

// The transports on plain sockets, Qt Serial Port and udev: one class each
// for the TCP connection, the serial port, the broadcasts and the port watch.
class SystemTransports : public QObject, public Transports {
    Q_OBJECT
public:
    explicit SystemTransports(Events events);

    void OpenTcp(const QString& ip) override { tcp_.Open(ip); }
    void DropTcp() override { tcp_.Drop(); }
    QString WriteTcp(QByteArrayView bytes) override { return tcp_.Write(bytes); }

    QStringList SystemPorts() const override;
    void WatchPorts(const QStringList& paths) override { portWatcher_.WatchPaths(paths); }
    bool OpenSerial(const QString& name, const LineSettings& settings) override;
    void CloseSerial() override { serial_.RequestStop(); }
    bool IsSerialOpen() const override { return serial_.IsOpen(); }
    QString SerialOpenProblem() const override { return serial_.OpenProblem(); }
    QString WriteSerial(QByteArrayView bytes) override { return serial_.Write(bytes); }

    bool Broadcast(quint16 port, const QByteArray& payload,
                   const QString& broadcastAddress) override;

private:
    Events events_;
    TcpConnection tcp_;
    SerialPort serial_;
    PortWatcher portWatcher_;
    BroadcastChannel search_;
    BroadcastChannel configuration_;
};

// For programs that link the transports in (matrixctl, tests).
std::unique_ptr<Transports> CreateSystemTransports(Transports::Events events, QString& problem);
