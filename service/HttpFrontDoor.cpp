/*
 * Routes each request the connection layer hands over: the browser guard first, then OPTIONS, the
 * page's own files, the rate limit and the token, and last the rack, an event stream or a matrix's
 * API. Every answer goes out through a wrapper that stamps X-Answer-Number when the answer is
 * made, so an answer that comes back later from a matrix is numbered then. Event clients live in
 * followers_, each with its place in every EventStream it follows. The rack's added and removing
 * signals widen or trim those places, and a socket's disconnect drops the follower and all its
 * places.
 */
#include "HttpFrontDoor.h"

#include "ClientSocket.h"
#include "TokenFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QUrlQuery>

#include <QtDebug>
#include <algorithm>

namespace {
// A value that is not an array is read as an object, so a string or number given here goes out as
// {}.
QByteArray JsonBytes(const QJsonValue& value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// What an answer to an origin allowed with --allow-origin carries besides.
HttpHeaders CorsHeaders(const QByteArray& allowOrigin)
{
    // Vary: Origin tells a cache that the answer differs by Origin, since another origin would not
    // get the allow header.
    if (allowOrigin.isEmpty())
        return {};
    return {{"Access-Control-Allow-Origin", allowOrigin}, {"Vary", "Origin"}};
}

const QString kEventsPath = QStringLiteral("/api/v1/events");
const QString kRackPath = QStringLiteral("/api/v1/matrices");

// Where a request goes: the rack itself (`rackName` empty for the list, a
// matrix's name for that one), or a matrix's API at `path` as the first
// matrix's paths read.
struct Destination {
    bool rack = false;
    QString rackName;
    QString matrix;
    QString path;
};

// For example, "/api/v1/matrices" is the rack's list, "/api/v1/matrices/bar" or ".../bar/" is the
// rack's entry "bar", ".../bar/state" is matrix "bar" at "/api/v1/state", and "/api/v1/state"
// stays as it is with no matrix named, which later means the first matrix.
Destination DestinationOf(const QString& path)
{
    if (path == kRackPath || path == kRackPath + QLatin1Char('/'))
        return {true, {}, {}, {}};
    if (!path.startsWith(kRackPath + QLatin1Char('/')))
        return {false, {}, {}, path};
    const QString rest = path.mid(kRackPath.size() + 1);
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    // With no slash the whole rest is the name; a slash as the last character is dropped, so
    // "bar/" gives "bar".
    if (slash < 0 || slash == rest.size() - 1)
        return {true, rest.left(slash < 0 ? rest.size() : slash), {}, {}};
    return {false, {}, rest.left(slash), QStringLiteral("/api/v1") + rest.mid(slash)};
}

const QStringList kPagePaths{QStringLiteral("/"), QStringLiteral("/index.html"),
                             QStringLiteral("/app.js"), QStringLiteral("/style.css"),
                             QStringLiteral("/favicon.ico")};

// The methods taken at a path of the page's; empty for none there.
QByteArray PageAllows(const QString& path)
{
    return kPagePaths.contains(path) ? QByteArray("GET, HEAD, OPTIONS") : QByteArray();
}

// The Allow list of an /api/ path, for OPTIONS and for 405 answers; when it is empty, an OPTIONS
// request is answered 404.
QByteArray AllowedAt(const QString& path)
{
    const Destination to = DestinationOf(path);
    if (to.rack)
        return to.rackName.isEmpty() ? "GET, HEAD, POST, OPTIONS" : "GET, HEAD, DELETE, OPTIONS";
    if (to.path == kEventsPath)
        return "GET, HEAD, OPTIONS";
    return ServiceApi::AllowedMethods(to.path);
}
} // namespace

HttpFrontDoor::HttpFrontDoor(MatrixRack& rack, TimerHostFactory& timers, QByteArray token,
                             int ratePerSecond, BrowserGuard guard, int connectionsPerAddress,
                             QObject* parent)
    : QObject(parent), rack_(rack),
      server_(new GuardedServer(
          timers,
          [this](const HttpRequest& request, HttpConnection& connection,
                 HttpConnection::Respond respond) {
              // Every request parsed on any connection comes here; whether a token is set is also
              // passed to the server.
              Handle(request, connection, std::move(respond));
          },
          connectionsPerAddress, !token.isEmpty(), this)),
      token_(std::move(token)), limiter_(ratePerSecond), guard_(std::move(guard))
{
    // Gives the limiter its time, in milliseconds since the front door was made.
    clock_.start();
    connect(&rack_, &MatrixRack::added, this, &HttpFrontDoor::OnAdded);
    connect(&rack_, &MatrixRack::removing, this, &HttpFrontDoor::OnRemoving);
}

quint16 HttpFrontDoor::Listen(const QHostAddress& address, quint16 port)
{
    if (!server_->listen(address, port))
        return 0;
    // serverPort gives the port actually bound, which differs from `port` when 0 was asked for;
    // the guard is told that one.
    guard_.SetPort(server_->serverPort());
    return server_->serverPort();
}

bool HttpFrontDoor::Authorized(const HttpRequest& request, bool eventStream) const
{
    if (token_.isEmpty())
        return true;
    // The parser stores header names in lower case, so lookups use lower case. The scheme must be
    // "Bearer " exactly; mid(7) drops it.
    const QByteArray header = request.Header("authorization");
    if (header.startsWith("Bearer ") && TokensMatch(token_, header.mid(7).trimmed()))
        return true;
    // A browser's event stream cannot send a header: the page gives the
    // token in its address instead, there alone.
    if (!eventStream)
        return false;
    // Only reached for the event stream path; an empty token item never matches.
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
    // The server is watched by QPointer: once it is gone, answers still go but carry no number.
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
    // Status 0 means the guard let the request through; any other status is the refusal to send.
    if (browser.status != 0) {
        respond(Json(browser.status, ErrorJson(browser.word, browser.message)));
        return;
    }
    const HttpHeaders cors = CorsHeaders(browser.allowOrigin);
    const bool api = path.startsWith(QStringLiteral("/api/"));
    // OPTIONS is answered before the rate limit and the token, so a browser's preflight, which
    // carries no Authorization, gets its Allow list.
    if (method == "OPTIONS") {
        const QByteArray allow = api ? AllowedAt(path) : PageAllows(path);
        if (allow.isEmpty()) {
            respond(Json(
                404,
                ErrorJson(QStringLiteral("not-found"), QStringLiteral("no such path: ") + path),
                cors));
            return;
        }
        HttpHeaders headers{{"Allow", allow}};
        // The CORS preflight headers go only to an allowed origin; Max-Age 600 lets the browser
        // keep the preflight for ten minutes.
        if (!browser.allowOrigin.isEmpty())
            headers += HttpHeaders{{"Access-Control-Allow-Methods", allow},
                                   {"Access-Control-Allow-Headers", "Authorization, Content-Type"},
                                   {"Access-Control-Max-Age", "600"}} +
                       cors;
        respond(HttpAnswer{204, headers, {}});
        return;
    }
    // The page's files count against no allowance and need no token.
    if (!api) {
        respond(Page(path, method));
        return;
    }
    const QString client = request.client;
    // Every request counts against its address's allowance, a failed
    // authentication most.
    // A refused client's connection ends with its answer: it holds no
    // place by asking again and again.
    if (!limiter_.Allow(client, clock_.elapsed())) {
        HttpAnswer answer =
            Json(429,
                 ErrorJson(QStringLiteral("too-many-requests"),
                           QStringLiteral("too many requests from %1; slow down").arg(client)),
                 HttpHeaders{{"Retry-After", "1"}} + cors);
        answer.closes = true;
        respond(std::move(answer));
        return;
    }
    const Destination to = DestinationOf(path);
    const bool eventStream = !to.rack && to.path == kEventsPath;
    if (!Authorized(request, eventStream)) {
        // Allow has already counted this request as one, so the charge adds kFailedAuthCost - 1 to
        // make ten in all.
        limiter_.Charge(client, clock_.elapsed(), kFailedAuthCost - 1);
        HttpAnswer answer =
            Json(401,
                 ErrorJson(QStringLiteral("unauthorized"),
                           QStringLiteral("send Authorization: Bearer TOKEN")),
                 HttpHeaders{{"WWW-Authenticate", "Bearer realm=\"matrix-service\""}} + cors);
        answer.closes = true;
        respond(std::move(answer));
        return;
    }
    // Only a token shown counts as proof; without a token set, no connection is proven.
    if (!token_.isEmpty())
        connection.Prove();
    if (to.rack) {
        respond(RackAnswer(method, to.rackName, request.body, cors));
        return;
    }
    // With no matrix in the path the first matrix is meant; both lookups give null when no such
    // matrix is held.
    const MatrixRack::Member* member = to.matrix.isEmpty() ? rack_.First() : rack_.Find(to.matrix);
    // Every matrix's events are there while the rack holds none.
    const bool all = eventStream && to.matrix.isEmpty() && IsForAll(request);
    // Past this check, a request that is not for all has a member that is not null, which
    // StreamsFor relies on.
    if (!member && !all) {
        respond(Json(404,
                     ErrorJson(QStringLiteral("not-found"),
                               to.matrix.isEmpty()
                                   ? QStringLiteral("the first matrix of this service is gone; "
                                                    "name a matrix: /api/v1/matrices/NAME/...")
                                   : QStringLiteral("no matrix called '%1'").arg(to.matrix)),
                     cors));
        return;
    }
    if (eventStream) {
        // HEAD reaches this as GET too; FollowEvents sends it only the head.
        if (method == "GET")
            FollowEvents(StreamsFor(request, member), request, connection, respond, cors);
        else
            respond(Json(
                405,
                ErrorJson(QStringLiteral("method-not-allowed"), QStringLiteral("GET or HEAD only")),
                HttpHeaders{{"Allow", AllowedAt(path)}} + cors));
        return;
    }
    // The API may answer after the front door is gone; its answer is then dropped, since Json
    // needs `this`. The path is kept for the Allow header of a 405.
    QPointer<HttpFrontDoor> alive(this);
    member->api->Handle(method, to.path, request.body,
                        [alive, respond, cors, path](int status, const QJsonValue& body) {
                            if (!alive)
                                return;
                            HttpHeaders headers = cors;
                            if (status == 405)
                                headers.append({"Allow", AllowedAt(path)});
                            respond(alive->Json(status, body, headers));
                        });
}

HttpAnswer HttpFrontDoor::RackAnswer(const QByteArray& method, const QString& name,
                                     const QByteArray& body, const HttpHeaders& cors)
{
    // The Allow list here matches what AllowedAt gives for the same rack path.
    const auto wrong = [&] {
        return Json(
            405,
            ErrorJson(QStringLiteral("method-not-allowed"), QStringLiteral("not at this path")),
            HttpHeaders{{"Allow", name.isEmpty() ? QByteArray("GET, HEAD, POST, OPTIONS")
                                                 : QByteArray("GET, HEAD, DELETE, OPTIONS")}} +
                cors);
    };
    if (name.isEmpty()) {
        if (method == "GET")
            return Json(200, rack_.List(), cors);
        if (method != "POST")
            return wrong();
        // {"name": "bar", "serial": "/dev/ttyUSB0"} or {"name": "hall", "tcp": "192.168.1.50"}
        const QJsonObject asked = QJsonDocument::fromJson(body).object();
        const QString serial = asked.value("serial").toString();
        const QString tcp = asked.value("tcp").toString();
        // "tcp" wins when both are given, but the check below refuses both and neither.
        const ServiceTarget target{tcp.isEmpty() ? Transport::Serial : Transport::Tcp,
                                   tcp.isEmpty() ? serial : tcp};
        // A missing or non-string "name" takes DefaultMatrixName of the target.
        const NamedTarget matrix{asked.value("name").toString(DefaultMatrixName(target)), target};
        const auto refuse = [&](int status, const QString& word, const QString& problem) {
            return Json(status, ErrorJson(word, problem), cors);
        };
        // A client names a serial port, not any file or terminal the
        // service may open.
        if (serial.isEmpty() == tcp.isEmpty() || (!tcp.isEmpty() && !IsDottedIpv4(tcp)))
            return refuse(400, QStringLiteral("bad-input"),
                          QStringLiteral("give {\"name\": NAME} with \"serial\": the path of "
                                         "a serial port or \"tcp\": a dotted IPv4 address"));
        if (!serial.isEmpty() && !serials_.Allows(serial))
            return refuse(400, QStringLiteral("bad-input"),
                          QStringLiteral("'%1' is not a serial port of this system's, nor one "
                                         "named with --allow-serial")
                              .arg(serial));
        QString problem;
        const MatrixRack::Change change = rack_.Add(matrix, problem);
        // 201 with the new matrix's description, read back from the rack by its name.
        if (change == MatrixRack::Change::Done)
            return Json(201, MatrixRack::Describe(*rack_.Find(matrix.name)), cors);
        return RackRefusal(change, problem, cors);
    }
    const MatrixRack::Member* member = rack_.Find(name);
    if (!member)
        return Json(404,
                    ErrorJson(QStringLiteral("not-found"),
                              QStringLiteral("no matrix called '%1'").arg(name)),
                    cors);
    if (method == "GET")
        return Json(200, MatrixRack::Describe(*member), cors);
    if (method != "DELETE")
        return wrong();
    QString problem;
    const MatrixRack::Change change = rack_.Remove(name, problem);
    if (change == MatrixRack::Change::Done)
        return Json(200, QJsonObject{{"deleted", name}}, cors);
    return RackRefusal(change, problem, cors);
}

HttpAnswer HttpFrontDoor::RackRefusal(MatrixRack::Change change, const QString& problem,
                                      const HttpHeaders& cors)
{
    // Invalid, and any outcome not matched above, fall through to a 400 that carries the rack's
    // own problem text.
    switch (change) {
    case MatrixRack::Change::Conflict:
        return Json(409, ErrorJson(QStringLiteral("exists"), problem), cors);
    case MatrixRack::Change::Missing:
        return Json(404, ErrorJson(QStringLiteral("not-found"), problem), cors);
    case MatrixRack::Change::NotKept:
        // The file's path and fault are for the service's log.
        qWarning().noquote() << "matrix-service:" << problem;
        return Json(500,
                    ErrorJson(QStringLiteral("store"),
                              QStringLiteral("the rack's file cannot be written, so nothing "
                                             "changed; the service's log says why")),
                    cors);
    case MatrixRack::Change::Done:
    case MatrixRack::Change::Invalid:
        break;
    }
    return Json(400, ErrorJson(QStringLiteral("bad-input"), problem), cors);
}

// Only the exact value "all" counts; "ALL" or an empty value follow one matrix.
bool HttpFrontDoor::IsForAll(const HttpRequest& request)
{
    return QUrlQuery(request.url).queryItemValue(QStringLiteral("matrix")) == QStringLiteral("all");
}

QList<EventStream*> HttpFrontDoor::StreamsFor(const HttpRequest& request,
                                              const MatrixRack::Member* member) const
{
    // /api/v1/events?matrix=all follows every matrix of the rack, those
    // added later too.
    if (!IsForAll(request))
        return {member->events};
    // Only the matrices held now; those added later reach an all-follower through OnAdded.
    QList<EventStream*> streams;
    for (const MatrixRack::Member* each : rack_.Members())
        streams << each->events;
    return streams;
}

void HttpFrontDoor::FollowEvents(const QList<EventStream*>& streams, const HttpRequest& request,
                                 HttpConnection& connection, const HttpConnection::Respond& respond,
                                 const HttpHeaders& cors)
{
    // The head goes first, flagged as a stream, with no length; events follow through
    // HttpConnection::Stream.
    respond(HttpAnswer{
        200,
        HttpHeaders{{"Content-Type", "text/event-stream"}, {"Cache-Control", "no-store"}} + cors,
        {},
        true});
    if (request.method == "HEAD")
        return;
    bool known = false;
    // A missing or non-numeric Last-Event-ID leaves `known` false, and the client starts afresh.
    const quint64 lastSeen = request.Header("last-event-id").toULongLong(&known);
    const bool all = IsForAll(request);
    // Each matrix numbers its own events: only a client of one matrix comes
    // back where it left off; a client of all is sent every state afresh.
    const bool resumes = known && !all;
    // followers_ is a std::list so that this iterator stays valid while other followers are added
    // and erased; the disconnect handler erases by it.
    followers_.push_back(Follower{&connection, all, {}});
    const auto follower = std::prev(followers_.end());
    for (EventStream* events : streams)
        Follow(*follower, *events, resumes ? std::optional<quint64>(lastSeen) : std::nullopt);
    // On disconnect, every place the follower holds is given back to its stream before the
    // follower leaves the list.
    connect(&connection.Socket(), &ClientSocket::disconnected, this, [this, follower] {
        for (const auto& [stream, client] : follower->clients) {
            // The matrix may leave the rack before its client does.
            if (stream)
                stream->Remove(client);
        }
        followers_.erase(follower);
    });
}

// The sink answers false once the connection is gone or Stream refuses the bytes. The pair of
// stream and client id is kept so the place can be removed later.
void HttpFrontDoor::Follow(Follower& follower, EventStream& events, std::optional<quint64> lastSeen)
{
    QPointer<HttpConnection> alive(follower.connection);
    const int client = events.Add(
        [alive](const QByteArray& message) { return alive && alive->Stream(message); }, lastSeen);
    follower.clients.emplace_back(&events, client);
}

void HttpFrontDoor::OnAdded(const MatrixRack::Member& member)
{
    QJsonObject added = MatrixRack::Describe(member);
    added.insert("matrix", member.name);
    const QByteArray told = EventStream::Message(std::nullopt, "matrix-added", added);
    // A client let go while it is told leaves the list: the loop is past it.
    for (auto it = followers_.begin(); it != followers_.end();) {
        Follower& follower = *it++;
        if (!follower.all || !follower.connection)
            continue;
        // Only a client that took the notice follows the new matrix, from its next event on, with
        // nothing replayed.
        if (follower.connection->Stream(told))
            Follow(follower, *member.events, std::nullopt);
    }
}

// Followers that hold no place in the leaving matrix's stream, or whose connection is gone, are
// passed over.
void HttpFrontDoor::OnRemoving(const MatrixRack::Member& member)
{
    const QByteArray told =
        EventStream::Message(std::nullopt, "matrix-removed", QJsonObject{{"matrix", member.name}});
    for (auto it = followers_.begin(); it != followers_.end();) {
        Follower& follower = *it++;
        const auto held =
            std::find_if(follower.clients.begin(), follower.clients.end(),
                         [&](const auto& each) { return each.first == member.events; });
        if (held == follower.clients.end() || !follower.connection)
            continue;
        // The place is given back here and erased from the follower, so its disconnect handler
        // does not remove it a second time.
        member.events->Remove(held->second);
        follower.clients.erase(held);
        // A client of that matrix alone has nothing more to follow.
        if (follower.connection->Stream(told) && !follower.all)
            follower.connection->End();
    }
}

HttpAnswer HttpFrontDoor::Page(const QString& requested, const QByteArray& method)
{
    static const QList<std::pair<QString, QByteArray>> kFiles{
        {QStringLiteral("/index.html"), "text/html; charset=utf-8"},
        {QStringLiteral("/app.js"), "text/javascript; charset=utf-8"},
        {QStringLiteral("/style.css"), "text/css; charset=utf-8"},
    };
    // "/" is served as "/index.html", and every check below uses the mapped path.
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
        // The files are read from the Qt resource tree under ":/web".
        QFile file(QStringLiteral(":/web") + name);
        file.open(QIODevice::ReadOnly);
        // The guard's framing headers go on the page's files only; no CORS headers are added to
        // any answer of Page.
        return HttpAnswer{200,
                          HttpHeaders{{"Content-Type", type}, {"Cache-Control", "no-cache"}} +
                              guard_.FramingHeaders(),
                          file.readAll()};
    }
    // A path in kPagePaths always matches above, so this 404 is for any other non-API path.
    return Json(404,
                ErrorJson(QStringLiteral("not-found"), QStringLiteral("no such path: ") + path));
}
