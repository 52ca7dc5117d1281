#pragma once

#include "BroadcastChannel.h"
#include "Link.h"
#include "PortWatcher.h"
#include "SerialPort.h"

#include <QPointer>
#include <QTcpSocket>

// The program's link: one TCP socket and one serial port to the matrix.
class TcpSerialLink : public Link {
    Q_OBJECT
public:
    TcpSerialLink(LinkState& state, TimerHostFactory& timers, QObject* parent = nullptr);
    ~TcpSerialLink() override;

    // Ports the system does not enumerate (pseudo-terminals), offered first
    // whenever their path exists.
    void SetExtraPortPaths(const QStringList& paths);
    QStringList AvailablePorts() const override;
    bool OpenSerial(const QString& name) override;
    void CloseSerial() override;
    bool IsSerialOpen() const override { return serial_.IsOpen(); }
    QString SerialOpenProblem() const override { return serial_.OpenProblem(); }

    // Where broadcasts go: this address, or with none every network's.
    void SetBroadcastAddress(const QString& address) { broadcastAddress_ = address; }
    bool Broadcast(quint16 port, const QByteArray& payload) override;

protected:
    void OpenTcp(const QString& ip) override;
    void DropTcp() override;
    void WriteTcp(QByteArrayView bytes) override;
    void WriteSerial(QByteArrayView bytes) override;

private:
    QPointer<QTcpSocket> socket_;
    SerialPort serial_;
    QStringList extraPortPaths_;
    PortWatcher portWatcher_;
    QString broadcastAddress_;
    BroadcastChannel search_;
    BroadcastChannel configuration_;
};
