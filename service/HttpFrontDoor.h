#pragma once

#include "BrowserGuard.h"
#include "EventStream.h"
#include "GuardedServer.h"
#include "RateLimiter.h"
#include "ServiceApi.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QHostAddress>

// The service on HTTP: the API under /api/v1, its event stream, and the web
// page at /. It holds the token and the rate limit; Qt's HTTP server reads
// the requests.
class HttpFrontDoor : public QAbstractHttpServer {
    Q_OBJECT
public:
    HttpFrontDoor(ServiceApi& api, EventStream& events, TimerHostFactory& timers, QByteArray token,
                  int ratePerSecond, BrowserGuard guard, QObject* parent = nullptr);

    // The port it listens on, 0 when it cannot.
    quint16 Listen(const QHostAddress& address, quint16 port);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    bool Authorized(const QHttpServerRequest& request, bool eventStream) const;
    // Answers a browser's preflight for an origin allowed to use the API.
    void AnswerPreflight(QHttpServerResponder& responder, const QByteArray& origin);
    void FollowEvents(QTcpSocket* socket, const QByteArray& allowOrigin);
    void ServePage(const QHttpServerRequest& request, QTcpSocket* socket);

    ServiceApi& api_;
    EventStream& events_;
    GuardedServer* server_;
    QByteArray token_;
    RateLimiter limiter_;
    BrowserGuard guard_;
    QElapsedTimer clock_;
    quint64 answered_ = 0;
};
