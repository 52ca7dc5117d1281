#pragma once

#include "Link.h"

#include <QList>

// A link that records what pages send and lets the test play the matrix.
class FakeLink : public Link {
    Q_OBJECT
public:
    struct Sent {
        Transport transport;
        QByteArray bytes;
    };

    using Link::Link;

    QStringList AvailablePorts() const override { return ports; }
    bool OpenSerial(const QString& name) override;
    void CloseSerial() override { serialOpen_ = false; }
    bool IsSerialOpen() const override { return serialOpen_; }
    QString SerialOpenProblem() const override { return openProblem; }
    // The adapter is pulled.
    void LoseSerial();

    bool Broadcast(quint16 port, const QByteArray& payload) override
    {
        broadcasts.append({port, payload});
        return !udpRefused;
    }
    void FeedDatagram(quint16 port, const QByteArray& datagram)
    {
        emit datagramReceived(port, datagram);
    }

    // Ends the connect in progress.
    void FinishConnect(bool connected) { NoteTcpConnectResult(connected); }
    // The matrix closes the connection.
    void DropConnection() { NoteTcpClosed(); }
    void FeedTcp(const QByteArray& bytes) { DeliverTcp(bytes); }
    void FeedSerial(const QByteArray& bytes) { DeliverSerial(bytes); }

    QList<Sent> sent;
    QList<std::pair<quint16, QByteArray>> broadcasts;
    // The port or socket refuses every write, as an adapter pulled between
    // two writes does.
    bool writesFail = false;
    // The UDP sockets cannot be made.
    bool udpRefused = false;
    QStringList connectCalls;
    QStringList ports;
    QStringList openCalls;
    // Ports that refuse to open, and why.
    QStringList busyPorts;
    QString openProblem;

protected:
    void OpenTcp(const QString& ip) override { connectCalls << ip; }
    void DropTcp() override {}
    QString WriteTcp(QByteArrayView bytes) override;
    QString WriteSerial(QByteArrayView bytes) override;

private:
    bool serialOpen_ = false;
};
