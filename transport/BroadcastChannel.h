#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QUdpSocket>

#include <memory>

// One UDP request broadcast on a port, and every datagram that comes back.
// A matrix may answer to the sender's port or to the well-known port, so the
// channel listens on both: the request leaves from a socket of its own, and
// a second one is bound to the port on every address, shared with the other
// programs (a simulator, another controller) that use it on this machine.
class BroadcastChannel : public QObject {
    Q_OBJECT
public:
    explicit BroadcastChannel(quint16 port, QObject* parent = nullptr);

    // Opens the sockets afresh and sends `payload` to every target; false
    // when a socket cannot be made.
    bool Send(const QByteArray& payload, const QList<QHostAddress>& targets);
    void Close();

signals:
    void received(const QByteArray& datagram);

private:
    void Drain(QUdpSocket& socket);

    quint16 port_;
    // Made at the first request: a program that never searches needs none.
    std::unique_ptr<QUdpSocket> sender_;
    std::unique_ptr<QUdpSocket> listener_;
};
