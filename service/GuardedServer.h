#pragma once

#include "TimerHost.h"

#include <QHash>
#include <QTcpServer>

#include <memory>

class QTcpSocket;
class SocketWatch;

// The listening socket, with the limits that keep one client from holding
// up the others: so many connections at once, so many bytes a request, and
// no connection left idle without a whole request for long.
class GuardedServer : public QTcpServer {
    Q_OBJECT
public:
    static constexpr int kMostConnections = 128;
    static constexpr qint64 kMostRequestBytes = 64 * 1024;
    static constexpr int kIdleMs = 30000;

    explicit GuardedServer(TimerHostFactory& timers, QObject* parent = nullptr)
        : QTcpServer(parent), timers_(timers.CreateTimerHost())
    {
    }

    // A whole request came on `socket`: what comes next counts afresh.
    void RequestArrived(QTcpSocket* socket);
    // `socket` carries an event stream now: quiet by nature, and kept.
    void KeepOpen(QTcpSocket* socket);

    // An answer written by hand, for a client that is then let go.
    static QByteArray PlainAnswer(int status, const QByteArray& reason, const QByteArray& json);

protected:
    void incomingConnection(qintptr handle) override;

private:
    std::unique_ptr<TimerHost> timers_;
    QHash<QObject*, SocketWatch*> watches_;
};
