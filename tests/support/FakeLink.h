#pragma once

#include "Link.h"

#include <QList>

#include <functional>

// A link on fake transports: it records what pages send and lets the test
// play the matrix through the same events the system's transports raise.
class FakeLink : public Link {
    Q_OBJECT
public:
    struct Sent {
        Transport transport;
        QByteArray bytes;
    };

    explicit FakeLink(TimerHostFactory& timers);

    // The link as the operator left it connected: over TCP to the address
    // `where`, or on the serial port `where`. The calls it took are forgotten.
    void ConnectAsOperator(Transport transport, const QString& where);

    // The adapter is pulled.
    void LoseSerial();
    void FeedDatagram(quint16 port, const QByteArray& datagram)
    {
        events_.datagram(port, datagram);
    }
    // Ends the connect in progress.
    void FinishConnect(bool connected) { connected ? events_.tcpConnected() : events_.tcpDown(); }
    // The matrix closes the connection.
    void DropConnection() { events_.tcpDown(); }
    void FeedTcp(const QByteArray& bytes) { events_.tcpBytes(bytes); }
    void FeedSerial(const QByteArray& bytes) { events_.serialBytes(bytes); }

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
    // Called with every write the transports took.
    std::function<void(Transport, const QByteArray&)> written;
    // Called with every datagram broadcast.
    std::function<void(quint16 port, const QByteArray&)> broadcasted;

private:
    class FakeTransports;
    friend class FakeTransports;

    Transports::Events events_;
    bool serialOpen_ = false;
};
