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

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// What an answer to an origin allowed with --allow-origin carries besides.
Headers CorsHeaders(const QByteArray& allowOrigin)
{
    if (allowOrigin.isEmpty())
        return {};
    return {{"Access-Control-Allow-Origin", allowOrigin}, {"Vary", "Origin"}};
}

// Qt's responder takes its headers as a fixed list; these vary by request.
void Write(QHttpServerResponder& responder, int status, const QByteArray& body,
           const Headers& headers)
{
    responder.writeStatusLine(QHttpServerResponder::StatusCode(status));
    for (const auto& [name, value] : headers)
        responder.writeHeader(name, value);
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeBody(body);
}

void Answer(QHttpServerResponder& responder, int status, const QJsonValue& body,
            const Headers& extra = {})
{
    Write(responder, status, JsonBytes(body),
          Headers{{"Content-Type", "application/json"}, {"Cache-Control", "no-store"}} + extra);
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
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "OTHER";
    }
}
} // namespace

HttpFrontDoor::HttpFrontDoor(ServiceApi& api, EventStream& events, TimerHostFactory& timers,
                             QByteArray token, int ratePerSecond, BrowserGuard guard,
                             QObject* parent)
    : QAbstractHttpServer(parent), api_(api), events_(events),
      server_(new GuardedServer(timers, this)), token_(std::move(token)), limiter_(ratePerSecond),
      guard_(std::move(guard))
{
    clock_.start();
}

quint16 HttpFrontDoor::Listen(const QHostAddress& address, quint16 port)
{
    if (!server_->listen(address, port))
        return 0;
    bind(server_);
    guard_.SetPort(server_->serverPort());
    return server_->serverPort();
}

bool HttpFrontDoor::Authorized(const QHttpServerRequest& request, bool eventStream) const
{
    if (token_.isEmpty())
        return true;
    const QByteArray header = request.value("Authorization");
    if (header.startsWith("Bearer ") && TokensMatch(token_, header.mid(7).trimmed()))
        return true;
    // A browser's event stream cannot send a header: the page gives the
    // token in its address instead, there alone.
    if (!eventStream)
        return false;
    const QString query = request.query().queryItemValue(QStringLiteral("token"));
    return !query.isEmpty() && TokensMatch(token_, query.toUtf8());
}

bool HttpFrontDoor::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    server_->RequestArrived(socket);
    QHttpServerResponder responder = makeResponder(request, socket);
    const QString path = request.url().path();
    const QByteArray method = MethodName(request.method());
    // Before anything else: nothing a page elsewhere sends gets further.
    const BrowserGuard::Verdict browser =
        guard_.Check(method, request.value("Host"), request.value("Origin"));
    if (browser.status != 0) {
        Answer(responder, browser.status, ErrorJson(browser.word, browser.message));
        return true;
    }
    const Headers cors = CorsHeaders(browser.allowOrigin);
    if (method == "OPTIONS" && !browser.allowOrigin.isEmpty()) {
        AnswerPreflight(responder, browser.allowOrigin);
        return true;
    }
    if (!path.startsWith(QStringLiteral("/api/"))) {
        ServePage(request, socket);
        return true;
    }
    const bool eventStream = path == QStringLiteral("/api/v1/events");
    if (!Authorized(request, eventStream)) {
        Answer(responder, 401,
               ErrorJson(QStringLiteral("unauthorized"),
                         QStringLiteral("send Authorization: Bearer TOKEN")),
               Headers{{"WWW-Authenticate", "Bearer realm=\"matrix-service\""}} + cors);
        return true;
    }
    if (!limiter_.Allow(request.remoteAddress().toString(), clock_.elapsed())) {
        Answer(responder, 429,
               ErrorJson(QStringLiteral("too-many-requests"),
                         QStringLiteral("too many requests from %1; slow down")
                             .arg(request.remoteAddress().toString())),
               cors);
        return true;
    }
    if (eventStream) {
        if (method == "GET")
            FollowEvents(socket, browser.allowOrigin);
        else
            Answer(responder, 405,
                   ErrorJson(QStringLiteral("method-not-allowed"), QStringLiteral("GET only")),
                   cors);
        return true;
    }
    // Answered when the matrix has, on the socket if it is still there.
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    QPointer<QTcpSocket> alive(socket);
    api_.Handle(method, path, request.body(),
                [this, held, alive, cors](int status, const QJsonValue& body) {
                    // Answers are numbered in the order the matrix carried out
                    // their requests, for clients that compare notes.
                    const QByteArray number = QByteArray::number(++answered_);
                    if (alive && alive->state() == QAbstractSocket::ConnectedState &&
                        alive->bytesToWrite() < kMostUnsentBytes)
                        Answer(*held, status, body, Headers{{"X-Answer-Number", number}} + cors);
                });
    return true;
}

void HttpFrontDoor::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    Answer(responder, 404, ErrorJson(QStringLiteral("not-found"), request.url().path()));
}

void HttpFrontDoor::AnswerPreflight(QHttpServerResponder& responder, const QByteArray& origin)
{
    Write(responder, 204, {},
          Headers{{"Access-Control-Allow-Methods", "GET, PUT, POST, DELETE"},
                  {"Access-Control-Allow-Headers", "Authorization, Content-Type"},
                  {"Access-Control-Max-Age", "600"}} +
              CorsHeaders(origin));
}

void HttpFrontDoor::FollowEvents(QTcpSocket* socket, const QByteArray& allowOrigin)
{
    server_->KeepOpen(socket);
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                      "Cache-Control: no-store\r\nConnection: keep-alive\r\n";
    for (const auto& [name, value] : CorsHeaders(allowOrigin))
        head += name + ": " + value + "\r\n";
    socket->write(head + "\r\n");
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
