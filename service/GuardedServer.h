#pragma once

#include "HttpConnection.h"
#include "ServiceOptions.h"
#include "TimerHost.h"

#include <QHash>
#include <QTcpServer>

#include <memory>

// The listening socket, with the limits that keep one client from holding
// up the others: so many connections at once, fewer from any one address,
// each read as HttpConnection reads it. With a token, connections that have
// not shown it may hold all but kKeptForToken of the places; a connection
// taken into those is closed after its first answer unless it showed the
// token. Every answer it or its connections give is numbered, in the order
// the answers were made.
class GuardedServer : public QTcpServer {
    Q_OBJECT
public:
    static constexpr int kMostConnections = ::kMostConnections;
    static constexpr int kMostPerAddress = 16;
    static constexpr int kKeptForToken = 32;
    // What a client refused for too many connections is told to wait.
    static constexpr int kRetryAfterSeconds = 5;

    // `tokenRequired`: the service asks clients for a token.
    GuardedServer(TimerHostFactory& timers, HttpConnection::Handler handler, int perAddress,
                  bool tokenRequired, QObject* parent = nullptr)
        : QTcpServer(parent), timers_(timers.CreateTimerHost()), handler_(std::move(handler)),
          perAddress_(perAddress), tokenRequired_(tokenRequired)
    {
    }

    quint64 NextAnswerNumber() { return ++answered_; }

protected:
    void incomingConnection(qintptr handle) override;

private:
    void Refuse(ClientSocket* socket, const QByteArray& message);

    std::unique_ptr<TimerHost> timers_;
    HttpConnection::Handler handler_;
    int connections_ = 0;
    // Connections that have not shown the token.
    int unproven_ = 0;
    int perAddress_;
    bool tokenRequired_;
    QHash<QString, int> connectionsOf_;
    quint64 answered_ = 0;
};
