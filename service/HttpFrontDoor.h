#pragma once

#include "BrowserGuard.h"
#include "EventStream.h"
#include "GuardedServer.h"
#include "MatrixRack.h"
#include "RateLimiter.h"
#include "SerialPortPolicy.h"
#include "ServiceApi.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>

#include <list>
#include <optional>
#include <vector>

// The service on HTTP: the rack at /api/v1/matrices, each matrix's API and
// event stream under /api/v1/matrices/NAME (the first's also under
// /api/v1), and the web page at /. It holds the token, the rate limit and
// the browser guard.
class HttpFrontDoor : public QObject {
    Q_OBJECT
public:
    // What a failed authentication costs of a client's rate allowance: a
    // token is not guessed at the rate requests are served.
    static constexpr double kFailedAuthCost = 10.0;

    HttpFrontDoor(MatrixRack& rack, TimerHostFactory& timers, QByteArray token, int ratePerSecond,
                  BrowserGuard guard, int connectionsPerAddress = GuardedServer::kMostPerAddress,
                  QObject* parent = nullptr);

    // The port it listens on, 0 when it cannot.
    quint16 Listen(const QHostAddress& address, quint16 port);
    // Takes no more connections.
    void Close() { server_->close(); }
    // Which serial ports clients may add matrices on; by default those the
    // system lists.
    void SetSerialPolicy(SerialPortPolicy policy) { serials_ = std::move(policy); }

private:
    void Handle(const HttpRequest& request, HttpConnection& connection,
                HttpConnection::Respond respond);
    bool Authorized(const HttpRequest& request, bool eventStream) const;
    HttpAnswer Json(int status, const QJsonValue& body, const HttpHeaders& extra = {});
    // A client following events: its connection, and its place in each
    // matrix's stream it follows.
    struct Follower {
        QPointer<HttpConnection> connection;
        // ?matrix=all: it follows matrices added later too.
        bool all = false;
        std::vector<std::pair<QPointer<EventStream>, int>> clients;
    };
    static bool IsForAll(const HttpRequest& request);
    // The event streams a request follows: its matrix's, or every matrix's.
    QList<EventStream*> StreamsFor(const HttpRequest& request,
                                   const MatrixRack::Member* member) const;
    void FollowEvents(const QList<EventStream*>& streams, const HttpRequest& request,
                      HttpConnection& connection, const HttpConnection::Respond& respond,
                      const HttpHeaders& cors);
    void Follow(Follower& follower, EventStream& events, std::optional<quint64> lastSeen);
    // Told to the clients of all; a matrix's own clients are told it goes,
    // and their stream ends.
    void OnAdded(const MatrixRack::Member& member);
    void OnRemoving(const MatrixRack::Member& member);
    // GET and POST /api/v1/matrices, GET and DELETE /api/v1/matrices/NAME.
    HttpAnswer RackAnswer(const QByteArray& method, const QString& name, const QByteArray& body,
                          const HttpHeaders& cors);
    HttpAnswer RackRefusal(MatrixRack::Change change, const QString& problem,
                           const HttpHeaders& cors);
    HttpAnswer Page(const QString& path, const QByteArray& method);

    MatrixRack& rack_;
    GuardedServer* server_;
    QByteArray token_;
    RateLimiter limiter_;
    BrowserGuard guard_;
    SerialPortPolicy serials_{{}};
    QElapsedTimer clock_;
    std::list<Follower> followers_;
};
