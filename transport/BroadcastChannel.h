#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSocketNotifier>

// One UDP request broadcast on a port, and every datagram that comes back.
// A matrix may answer to the sender's port or to the well-known port, so the
// channel listens on both: the request leaves from a socket of its own, and
// a second one is bound to the port on every address, shared with the other
// programs (a simulator, another controller) that use it on this machine.
// Plain sockets that the event loop watches: Qt Core alone.
class BroadcastChannel : public QObject {
    Q_OBJECT
public:
    explicit BroadcastChannel(quint16 port, QObject* parent = nullptr);
    ~BroadcastChannel() override { Close(); }

    // Opens the sockets afresh and sends `payload` to every target (IPv4, in
    // host byte order); false when a socket cannot be made.
    bool Send(const QByteArray& payload, const QList<quint32>& targets);
    void Close();

signals:
    void received(const QByteArray& datagram);

private:
    // A bound socket, watched; -1 when it cannot be made.
    int Open(quint16 port, bool shared);
    void Drain(int fd);

    quint16 port_;
    int sender_ = -1;
    int listener_ = -1;
    // Counts the sockets' openings, so that a drain stops once they changed.
    quint64 generation_ = 0;
    QList<QSocketNotifier*> notifiers_;
};
