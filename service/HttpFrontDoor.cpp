#include "HttpFrontDoor.h"

#include "TokenFile.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QUrlQuery>

namespace {
// A client's answers are dropped, not queued, while this much is unsent.
constexpr qint64 kMostUnsentBytes = 256 * 1024;

QByteArray JsonBytes(const QJsonValue& value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

void Answer(QHttpServerResponder& responder, int status, const QJsonValue& body)
{
    responder.write(JsonBytes(body),
                    {{"Content-Type", "application/json"}, {"Cache-Control", "no-store"}},
                    QHttpServerResponder::StatusCode(status));
}

QByteArray MethodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    default:
        return "OTHER";
    }
}
} // namespace

HttpFrontDoor::HttpFrontDoor(ServiceApi& api, EventStream& events, TimerHostFactory& timers,
                             QByteArray token, int ratePerSecond, QObject* parent)
    : QAbstractHttpServer(parent), api_(api), events_(events),
      server_(new GuardedServer(timers, this)), token_(std::move(token)), limiter_(ratePerSecond)
{
    clock_.start();
}

quint16 HttpFrontDoor::Listen(const QHostAddress& address, quint16 port)
{
    if (!server_->listen(address, port))
        return 0;
    bind(server_);
    return server_->serverPort();
}

bool HttpFrontDoor::Authorized(const QHttpServerRequest& request) const
{
    if (token_.isEmpty())
        return true;
    const QByteArray header = request.value("Authorization");
    if (header.startsWith("Bearer ") && TokensMatch(token_, header.mid(7).trimmed()))
        return true;
    // A browser's event stream cannot send a header: the page gives the
    // token in the address instead.
    const QString query = request.query().queryItemValue(QStringLiteral("token"));
    return !query.isEmpty() && TokensMatch(token_, query.toUtf8());
}

bool HttpFrontDoor::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    server_->RequestArrived(socket);
    QHttpServerResponder responder = makeResponder(request, socket);
    const QString path = request.url().path();
    if (!path.startsWith(QStringLiteral("/api/"))) {
        ServePage(request, socket);
        return true;
    }
    if (!Authorized(request)) {
        responder.write(JsonBytes(ErrorJson(QStringLiteral("unauthorized"),
                                            QStringLiteral("send Authorization: Bearer TOKEN"))),
                        {{"Content-Type", "application/json"},
                         {"WWW-Authenticate", "Bearer realm=\"matrix-service\""}},
                        QHttpServerResponder::StatusCode::Unauthorized);
        return true;
    }
    if (!limiter_.Allow(request.remoteAddress().toString(), clock_.elapsed())) {
        Answer(responder, 429,
               ErrorJson(QStringLiteral("too-many-requests"),
                         QStringLiteral("too many requests from %1; slow down")
                             .arg(request.remoteAddress().toString())));
        return true;
    }
    const QByteArray method = MethodName(request.method());
    if (path == QStringLiteral("/api/v1/events")) {
        if (method == "GET")
            FollowEvents(socket);
        else
            Answer(responder, 405,
                   ErrorJson(QStringLiteral("method-not-allowed"), QStringLiteral("GET only")));
        return true;
    }
    // Answered when the matrix has, on the socket if it is still there.
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    QPointer<QTcpSocket> alive(socket);
    api_.Handle(method, path, request.body(),
                [this, held, alive](int status, const QJsonValue& body) {
                    // Answers are numbered in the order the matrix carried out
                    // their requests, for clients that compare notes.
                    const QByteArray number = QByteArray::number(++answered_);
                    if (alive && alive->state() == QAbstractSocket::ConnectedState &&
                        alive->bytesToWrite() < kMostUnsentBytes)
                        held->write(JsonBytes(body),
                                    {{"Content-Type", "application/json"},
                                     {"Cache-Control", "no-store"},
                                     {"X-Answer-Number", number}},
                                    QHttpServerResponder::StatusCode(status));
                });
    return true;
}

void HttpFrontDoor::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    Answer(responder, 404, ErrorJson(QStringLiteral("not-found"), request.url().path()));
}

void HttpFrontDoor::FollowEvents(QTcpSocket* socket)
{
    server_->KeepOpen(socket);
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                  "Cache-Control: no-store\r\nConnection: keep-alive\r\n\r\n");
    QPointer<QTcpSocket> alive(socket);
    const int client = events_.Add([alive](const QByteArray& message) {
        // A client that does not read its events is let go.
        if (!alive || alive->state() != QAbstractSocket::ConnectedState)
            return false;
        if (alive->bytesToWrite() > kMostUnsentBytes) {
            alive->abort();
            return false;
        }
        alive->write(message);
        return true;
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, client] { events_.Remove(client); });
}

void HttpFrontDoor::ServePage(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    static const QList<std::pair<QString, QByteArray>> kFiles{
        {QStringLiteral("/index.html"), "text/html; charset=utf-8"},
        {QStringLiteral("/app.js"), "text/javascript; charset=utf-8"},
        {QStringLiteral("/style.css"), "text/css; charset=utf-8"},
    };
    QString path = request.url().path();
    if (path == QStringLiteral("/"))
        path = QStringLiteral("/index.html");
    for (const auto& [name, type] : kFiles) {
        if (name != path)
            continue;
        if (request.method() != QHttpServerRequest::Method::Get) {
            Answer(responder, 405,
                   ErrorJson(QStringLiteral("method-not-allowed"), QStringLiteral("GET only")));
            return;
        }
        QFile file(QStringLiteral(":/web") + name);
        file.open(QIODevice::ReadOnly);
        responder.write(file.readAll(), {{"Content-Type", type}, {"Cache-Control", "no-cache"}});
        return;
    }
    Answer(responder, 404,
           ErrorJson(QStringLiteral("not-found"), QStringLiteral("no such path: ") + path));
}
