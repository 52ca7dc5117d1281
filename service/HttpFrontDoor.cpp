#include "HttpFrontDoor.h"

#include "TokenFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QUrlQuery>

namespace {
QByteArray JsonBytes(const QJsonValue& value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// What an answer to an origin allowed with --allow-origin carries besides.
HttpHeaders CorsHeaders(const QByteArray& allowOrigin)
{
    if (allowOrigin.isEmpty())
        return {};
    return {{"Access-Control-Allow-Origin", allowOrigin}, {"Vary", "Origin"}};
}

const QString kEventsPath = QStringLiteral("/api/v1/events");
} // namespace

HttpFrontDoor::HttpFrontDoor(ServiceApi& api, EventStream& events, TimerHostFactory& timers,
                             QByteArray token, int ratePerSecond, BrowserGuard guard,
                             int connectionsPerAddress, QObject* parent)
    : QObject(parent), api_(api), events_(events),
      server_(new GuardedServer(
          timers,
          [this](const HttpRequest& request, HttpConnection& connection,
                 HttpConnection::Respond respond) {
              Handle(request, connection, std::move(respond));
          },
          connectionsPerAddress, this)),
      token_(std::move(token)), limiter_(ratePerSecond), guard_(std::move(guard))
{
    clock_.start();
}

quint16 HttpFrontDoor::Listen(const QHostAddress& address, quint16 port)
{
    if (!server_->listen(address, port))
        return 0;
    guard_.SetPort(server_->serverPort());
    return server_->serverPort();
}

bool HttpFrontDoor::Authorized(const HttpRequest& request, bool eventStream) const
{
    if (token_.isEmpty())
        return true;
    const QByteArray header = request.Header("authorization");
    if (header.startsWith("Bearer ") && TokensMatch(token_, header.mid(7).trimmed()))
        return true;
    // A browser's event stream cannot send a header: the page gives the
    // token in its address instead, there alone.
    if (!eventStream)
        return false;
    const QString query = QUrlQuery(request.url).queryItemValue(QStringLiteral("token"));
    return !query.isEmpty() && TokensMatch(token_, query.toUtf8());
}

HttpAnswer HttpFrontDoor::Json(int status, const QJsonValue& body, const HttpHeaders& extra)
{
    return HttpAnswer{
        status,
        HttpHeaders{{"Content-Type", "application/json"}, {"Cache-Control", "no-store"}} + extra,
        JsonBytes(body)};
}

void HttpFrontDoor::Handle(const HttpRequest& request, HttpConnection& connection,
                           HttpConnection::Respond answered)
{
    // Answers are numbered in the order they were made: the order the
    // matrix carried out their requests, for clients that compare notes.
    QPointer<GuardedServer> server(server_);
    const auto respond = [server, answered = std::move(answered)](HttpAnswer answer) {
        if (server)
            answer.headers.append(
                {"X-Answer-Number", QByteArray::number(server->NextAnswerNumber())});
        answered(std::move(answer));
    };
    const QString path = request.url.path();
    // HEAD is answered as GET is, without the body.
    const QByteArray method = request.method == "HEAD" ? QByteArray("GET") : request.method;
    // Before anything else: nothing a page elsewhere sends gets further.
    const BrowserGuard::Verdict browser =
        guard_.Check(method, request.Header("host"), request.Header("origin"));
    if (browser.status != 0) {
        respond(Json(browser.status, ErrorJson(browser.word, browser.message)));
        return;
    }
    const HttpHeaders cors = CorsHeaders(browser.allowOrigin);
    const bool api = path.startsWith(QStringLiteral("/api/"));
    if (method == "OPTIONS") {
        const QByteArray allow = api ? ServiceApi::AllowedMethods(path) : QByteArray("GET, HEAD");
        HttpHeaders headers{{"Allow", allow}};
        if (!browser.allowOrigin.isEmpty())
            headers += HttpHeaders{{"Access-Control-Allow-Methods", allow},
                                   {"Access-Control-Allow-Headers", "Authorization, Content-Type"},
                                   {"Access-Control-Max-Age", "600"}} +
                       cors;
        respond(HttpAnswer{204, headers, {}});
        return;
    }
    if (!api) {
        respond(Page(path, method));
        return;
    }
    const QString client = request.client;
    // Every request counts against its address's allowance, a failed
    // authentication most.
    if (!limiter_.Allow(client, clock_.elapsed())) {
        respond(Json(429,
                     ErrorJson(QStringLiteral("too-many-requests"),
                               QStringLiteral("too many requests from %1; slow down").arg(client)),
                     HttpHeaders{{"Retry-After", "1"}} + cors));
        return;
    }
    const bool eventStream = path == kEventsPath;
    if (!Authorized(request, eventStream)) {
        limiter_.Charge(client, clock_.elapsed(), kFailedAuthCost - 1);
        respond(Json(401,
                     ErrorJson(QStringLiteral("unauthorized"),
                               QStringLiteral("send Authorization: Bearer TOKEN")),
                     HttpHeaders{{"WWW-Authenticate", "Bearer realm=\"matrix-service\""}} + cors));
        return;
    }
    if (eventStream) {
        if (method == "GET")
            FollowEvents(request, connection, respond, cors);
        else
            respond(Json(
                405,
                ErrorJson(QStringLiteral("method-not-allowed"), QStringLiteral("GET or HEAD only")),
                HttpHeaders{{"Allow", ServiceApi::AllowedMethods(path)}} + cors));
        return;
    }
    QPointer<HttpFrontDoor> alive(this);
    api_.Handle(method, path, request.body,
                [alive, respond, cors, path](int status, const QJsonValue& body) {
                    if (!alive)
                        return;
                    HttpHeaders headers = cors;
                    if (status == 405)
                        headers.append({"Allow", ServiceApi::AllowedMethods(path)});
                    respond(alive->Json(status, body, headers));
                });
}

void HttpFrontDoor::FollowEvents(const HttpRequest& request, HttpConnection& connection,
                                 const HttpConnection::Respond& respond, const HttpHeaders& cors)
{
    respond(HttpAnswer{
        200,
        HttpHeaders{{"Content-Type", "text/event-stream"}, {"Cache-Control", "no-store"}} + cors,
        {},
        true});
    if (request.method == "HEAD")
        return;
    QPointer<HttpConnection> alive(&connection);
    bool known = false;
    const quint64 lastSeen = request.Header("last-event-id").toULongLong(&known);
    const int client =
        events_.Add([alive](const QByteArray& message) { return alive && alive->Stream(message); },
                    known ? std::optional<quint64>(lastSeen) : std::nullopt);
    connect(&connection.Socket(), &QTcpSocket::disconnected, this,
            [this, client] { events_.Remove(client); });
}

HttpAnswer HttpFrontDoor::Page(const QString& requested, const QByteArray& method)
{
    static const QList<std::pair<QString, QByteArray>> kFiles{
        {QStringLiteral("/index.html"), "text/html; charset=utf-8"},
        {QStringLiteral("/app.js"), "text/javascript; charset=utf-8"},
        {QStringLiteral("/style.css"), "text/css; charset=utf-8"},
    };
    const QString path =
        requested == QStringLiteral("/") ? QStringLiteral("/index.html") : requested;
    // The page names no icon of its own; a browser that asks anyway is
    // answered without an error.
    if (path == QStringLiteral("/favicon.ico"))
        return HttpAnswer{204, {}, {}};
    for (const auto& [name, type] : kFiles) {
        if (name != path)
            continue;
        if (method != "GET")
            return Json(
                405,
                ErrorJson(QStringLiteral("method-not-allowed"), QStringLiteral("GET or HEAD only")),
                HttpHeaders{{"Allow", "GET, HEAD, OPTIONS"}});
        QFile file(QStringLiteral(":/web") + name);
        file.open(QIODevice::ReadOnly);
        return HttpAnswer{
            200, {{"Content-Type", type}, {"Cache-Control", "no-cache"}}, file.readAll()};
    }
    return Json(404,
                ErrorJson(QStringLiteral("not-found"), QStringLiteral("no such path: ") + path));
}
