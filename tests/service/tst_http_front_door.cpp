#include "../support/ServiceBench.h"
#include "EdidPresets.h"
#include "GuardedServer.h"
#include "HttpFrontDoor.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>

#include <algorithm>
#include <functional>

#include <sys/socket.h>

namespace {
// One HTTP/1.1 connection, written by hand so that a test can also send
// half a request, or send it a byte at a time.
class RawClient {
public:
    // From `from`, a loopback address of its own when a test needs clients
    // from several addresses.
    explicit RawClient(quint16 port, const QHostAddress& from = QHostAddress::LocalHost)
    {
        QObject::connect(&socket_, &QTcpSocket::readyRead,
                         [this] { received_ += socket_.readAll(); });
        socket_.bind(from);
        socket_.connectToHost(QHostAddress::LocalHost, port);
        socket_.waitForConnected(5000);
    }

    void Write(const QByteArray& bytes)
    {
        socket_.write(bytes);
        socket_.flush();
    }
    void Send(const QByteArray& method, const QString& path, const QByteArray& body = {},
              const QByteArray& headers = "Host: 127.0.0.1\r\n")
    {
        received_.clear();
        Write(method + ' ' + path.toUtf8() + " HTTP/1.1\r\n" + headers +
              "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }
    void Close() { socket_.disconnectFromHost(); }
    // Shuts this side's sending, as `shutdown(SHUT_WR)`: it still reads.
    void ShutSending() { ::shutdown(int(socket_.socketDescriptor()), SHUT_WR); }

    bool Connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    bool HeadersIn() const { return received_.contains("\r\n\r\n"); }
    // The whole answer is in: its headers and as much body as they say.
    bool Answered() const
    {
        const qsizetype end = received_.indexOf("\r\n\r\n");
        return end >= 0 && received_.size() - end - 4 >= Header("Content-Length").toLongLong();
    }
    int Status() const { return received_.split(' ').value(1).toInt(); }
    QByteArray Header(const QByteArray& name) const
    {
        const QByteArray head = received_.left(received_.indexOf("\r\n\r\n"));
        for (const QByteArray& line : head.split('\n')) {
            if (line.toLower().startsWith(name.toLower() + ':'))
                return line.mid(name.size() + 1).trimmed();
        }
        return {};
    }
    QByteArray Body() const { return received_.mid(received_.indexOf("\r\n\r\n") + 4); }
    QByteArray Received() const { return received_; }

    // The status lines of the answers in, and their bodies, in the order
    // they came; an answer counts once all of it is in.
    QList<std::pair<QByteArray, QByteArray>> Answers() const
    {
        QList<std::pair<QByteArray, QByteArray>> answers;
        qsizetype at = 0;
        for (;;) {
            const qsizetype end = received_.indexOf("\r\n\r\n", at);
            if (end < 0)
                return answers;
            const QByteArray head = received_.mid(at, end - at);
            static const QRegularExpression kLength(QStringLiteral("Content-Length: (\\d+)"));
            const auto length = kLength.match(QString::fromLatin1(head)).captured(1).toLongLong();
            if (received_.size() < end + 4 + length)
                return answers;
            answers.append({head.left(head.indexOf('\r')), received_.mid(end + 4, length)});
            at = end + 4 + length;
        }
    }

private:
    QTcpSocket socket_;
    QByteArray received_;
};

// `rack` with the bench's one matrix in it, as "main".
MatrixRack& Holding(MatrixRack& rack, ServiceBench& bench)
{
    rack.Adopt(QStringLiteral("main"), bench.service, bench.api, bench.events);
    return rack;
}

// The service behind its HTTP front door on loopback, on matrix time that
// moves only when a test says.
struct DoorBench : ServiceBench {
    MatrixRack rack;
    HttpFrontDoor door;
    quint16 port;

    explicit DoorBench(QByteArray token = {}, int ratePerSecond = 0,
                       LineFault fault = LineFault::None)
        : ServiceBench(Transport::Tcp, fault),
          door(Holding(rack, *this), clock, std::move(token), ratePerSecond,
               BrowserGuard({QStringLiteral("matrix.example")},
                            {QStringLiteral("http://panel.example:8000")})),
          port(door.Listen(QHostAddress::LocalHost, 0))
    {
    }

    // Lets the sockets talk, without moving matrix time, until `done`.
    static bool Talk(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }
    // Lets the sockets talk and the matrix answer until `done`: matrix time
    // moves on by 50 ms whenever the sockets have had a moment.
    bool Serve(const std::function<bool()>& done)
    {
        const std::int64_t end = clock.Now() + 60000;
        while (!QTest::qWaitFor(done, 10)) {
            if (clock.Now() >= end)
                return false;
            RunUntil(clock.Now() + 50);
        }
        return true;
    }
    // Moves matrix time to `ms` in steps, the sockets talking between.
    void MoveTo(std::int64_t ms)
    {
        while (clock.Now() < ms) {
            RunUntil(clock.Now() + 50);
            QCoreApplication::processEvents();
        }
    }
};

struct Operation {
    QByteArray method;
    QString documentedPath;
    QString path;
    QByteArray body;
};

// Every operation the OpenAPI description lists, as "METHOD path".
QStringList DocumentedOperations()
{
    QFile file(QStringLiteral(OPENAPI_PATH));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression kPath(QStringLiteral("^  (/\\S+):$"));
    static const QRegularExpression kMethod(QStringLiteral("^    (get|put|post|delete):$"));
    QStringList operations;
    QString path;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (const auto match = kPath.match(line); match.hasMatch())
            path = match.captured(1);
        else if (const auto match = kMethod.match(line); match.hasMatch() && !path.isEmpty())
            operations << match.captured(1).toUpper() + QLatin1Char(' ') + path;
    }
    return operations;
}
} // namespace

class TestHttpFrontDoor : public QObject {
    Q_OBJECT
private slots:
    // What the API's description promises is there: each operation it lists
    // is answered over HTTP with a success, in an order that makes sense.
    void everyDocumentedOperationIsServed()
    {
        DoorBench bench;
        QVERIFY(bench.port != 0);
        const QByteArray preset =
            QJsonDocument(QJsonObject{{"preset", EdidPresetNames().first()}}).toJson();
        const QList<Operation> operations{
            {"GET", "/api/v1/routing", "/api/v1/routing", {}},
            {"PUT", "/api/v1/routing", "/api/v1/routing", R"({"A": 2, "B": 2})"},
            {"PUT", "/api/v1/routing/{output}", "/api/v1/routing/C", R"({"input": 4})"},
            {"GET", "/api/v1/status", "/api/v1/status", {}},
            {"GET", "/api/v1/edid", "/api/v1/edid", {}},
            {"GET", "/api/v1/edid/presets", "/api/v1/edid/presets", {}},
            {"PUT", "/api/v1/edid/{input}", "/api/v1/edid/2", preset},
            {"GET", "/api/v1/beep", "/api/v1/beep", {}},
            {"PUT", "/api/v1/beep", "/api/v1/beep", R"({"on": false})"},
            {"GET", "/api/v1/info", "/api/v1/info", {}},
            {"GET", "/api/v1/link", "/api/v1/link", {}},
            {"GET", "/api/v1/names", "/api/v1/names", {}},
            {"PUT", "/api/v1/names/{side}/{port}", "/api/v1/names/outputs/A",
             R"({"name": "Projector"})"},
            {"PUT", "/api/v1/scenes/{name}", "/api/v1/scenes/Evening", {}},
            {"GET", "/api/v1/scenes", "/api/v1/scenes", {}},
            {"POST", "/api/v1/scenes/{name}/recall", "/api/v1/scenes/Evening/recall", {}},
            {"DELETE", "/api/v1/scenes/{name}", "/api/v1/scenes/Evening", {}},
            {"GET", "/api/v1/matrices", "/api/v1/matrices", {}},
            {"GET", "/api/v1/matrices/{matrix}", "/api/v1/matrices/main", {}},
        };
        // Adding and removing matrices needs a rack that makes them: the
        // rack's end-to-end test and the contract test send those.
        QStringList exercised{QStringLiteral("GET /api/v1/events"),
                              QStringLiteral("POST /api/v1/matrices"),
                              QStringLiteral("DELETE /api/v1/matrices/{matrix}")};
        RawClient client(bench.port);
        for (const Operation& operation : operations) {
            exercised << QString::fromLatin1(operation.method) + QLatin1Char(' ') +
                             operation.documentedPath;
            client.Send(operation.method, operation.path, operation.body);
            QVERIFY2(bench.Serve([&] { return client.Answered(); }), qPrintable(exercised.last()));
            QVERIFY2(client.Status() == 200,
                     qPrintable(exercised.last() + QStringLiteral(": ") + client.Body()));
            QCOMPARE(client.Header("Content-Type"), QByteArray("application/json"));
        }
        RawClient events(bench.port);
        events.Send("GET", QStringLiteral("/api/v1/events"));
        QVERIFY(bench.Serve([&] { return events.HeadersIn(); }));
        QCOMPARE(events.Status(), 200);
        QCOMPARE(events.Header("Content-Type"), QByteArray("text/event-stream"));

        QStringList documented = DocumentedOperations();
        documented.sort();
        exercised.sort();
        QCOMPARE(documented, exercised);
    }

    // A page on another site cannot change the matrix, nor reach the service
    // under a name of its own (DNS rebinding); a page of an allowed origin
    // can, with the CORS answers it needs. PORT is the service's port.
    void browsersAreKeptToTheirOwn_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("switched");
        QTest::addColumn<QByteArray>("allowOrigin");
        const QString routeA = QStringLiteral("/api/v1/routing/A");
        const QByteArray own = "Host: 127.0.0.1:PORT\r\n";
        QTest::newRow("rebinding name")
            << QByteArray("PUT") << routeA << QByteArray("Host: evil.example:PORT\r\n") << 421
            << false << QByteArray();
        QTest::newRow("rebinding name, read")
            << QByteArray("GET") << QStringLiteral("/api/v1/routing")
            << QByteArray("Host: evil.example\r\n") << 421 << false << QByteArray();
        QTest::newRow("another port")
            << QByteArray("PUT") << routeA << QByteArray("Host: 127.0.0.1:1\r\n") << 421 << false
            << QByteArray();
        QTest::newRow("name given with --host")
            << QByteArray("PUT") << routeA << QByteArray("Host: Matrix.example:PORT\r\n") << 200
            << true << QByteArray();
        QTest::newRow("localhost")
            << QByteArray("PUT") << routeA << QByteArray("Host: localhost:PORT\r\n") << 200 << true
            << QByteArray();
        QTest::newRow("foreign origin, PUT")
            << QByteArray("PUT") << routeA << own + "Origin: http://evil.example\r\n"
            << 403 << false << QByteArray();
        QTest::newRow("foreign origin, text/plain PUT")
            << QByteArray("PUT") << routeA
            << own + "Origin: http://evil.example\r\nContent-Type: text/plain\r\n"
            << 403 << false << QByteArray();
        QTest::newRow("sandboxed page") << QByteArray("PUT") << routeA << own + "Origin: null\r\n"
                                        << 403 << false << QByteArray();
        QTest::newRow("foreign origin, POST")
            << QByteArray("POST") << QStringLiteral("/api/v1/scenes/Evening/recall")
            << own + "Origin: http://evil.example\r\n"
            << 403 << false << QByteArray();
        QTest::newRow("foreign origin, DELETE")
            << QByteArray("DELETE") << QStringLiteral("/api/v1/scenes/Evening")
            << own + "Origin: http://evil.example\r\n"
            << 403 << false << QByteArray();
        QTest::newRow("foreign origin, preflight")
            << QByteArray("OPTIONS") << routeA << own + "Origin: http://evil.example\r\n"
            << 403 << false << QByteArray();
        QTest::newRow("foreign origin, read: nothing for its script to read")
            << QByteArray("GET") << QStringLiteral("/api/v1/routing")
            << own + "Origin: http://evil.example\r\n"
            << 200 << false << QByteArray();
        QTest::newRow("its own page")
            << QByteArray("PUT") << routeA << own + "Origin: http://127.0.0.1:PORT\r\n"
            << 200 << true << QByteArray();
        QTest::newRow("allowed origin")
            << QByteArray("PUT") << routeA << own + "Origin: http://panel.example:8000\r\n"
            << 200 << true << QByteArray("http://panel.example:8000");
        QTest::newRow("allowed origin, preflight")
            << QByteArray("OPTIONS") << routeA
            << own + "Origin: http://panel.example:8000\r\n"
                     "Access-Control-Request-Method: PUT\r\n"
            << 204 << false << QByteArray("http://panel.example:8000");
    }
    void browsersAreKeptToTheirOwn()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, headers);
        QFETCH(int, status);
        QFETCH(bool, switched);
        QFETCH(QByteArray, allowOrigin);
        DoorBench bench;
        QVERIFY(bench.port != 0);
        headers.replace("PORT", QByteArray::number(bench.port));
        const QList<int> before = bench.ModelRouting();
        RawClient client(bench.port);
        client.Send(method, path, method == "PUT" ? QByteArray(R"({"input": 2})") : QByteArray(),
                    headers);
        QVERIFY(bench.Serve([&] { return client.Answered(); }));
        QVERIFY2(client.Status() == status, client.Body().constData());
        QCOMPARE(bench.ModelRouting() != before, switched);
        QCOMPARE(client.Header("Access-Control-Allow-Origin"), allowOrigin);
        if (method == "OPTIONS" && status == 204)
            QVERIFY(client.Header("Access-Control-Allow-Methods").contains("PUT"));
    }

    // A client that never finishes its request, or sends it a byte at a
    // time, is let go after 30 s of nothing whole; others are served all
    // the while, and a client that keeps asking is kept.
    void stalledClientsAreLetGo()
    {
        DoorBench bench;
        RawClient half(bench.port);
        half.Write(
            "PUT /api/v1/routing/A HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 40\r\n\r\n{\"in");
        const QByteArray trickle = "GET /api/v1/routing HTTP/1.1\r\nHost: x\r\n";
        RawClient trickler(bench.port);
        RawClient busy(bench.port);
        busy.Send("GET", QStringLiteral("/api/v1/link"));
        QVERIFY(DoorBench::Talk([&] { return busy.Answered(); }));
        QCOMPARE(busy.Status(), 200);
        const std::int64_t connected = bench.clock.Now();

        for (int second = 0; second < 20; second += 5) {
            bench.MoveTo(connected + second * 1000);
            trickler.Write(trickle.mid(second / 5, 1));
        }
        bench.MoveTo(connected + 20000);
        busy.Send("GET", QStringLiteral("/api/v1/routing"));
        QVERIFY(bench.Serve([&] { return busy.Answered(); }));
        QCOMPARE(busy.Status(), 200);
        const std::int64_t asked = bench.clock.Now();

        bench.MoveTo(connected + HttpConnection::kIdleMs - 100);
        // A round trip through the service: a drop, had there been one, has
        // reached the clients by its end.
        RawClient probe(bench.port);
        probe.Send("GET", QStringLiteral("/api/v1/link"));
        QVERIFY(DoorBench::Talk([&] { return probe.Answered(); }));
        QVERIFY(half.Connected() && trickler.Connected());
        bench.MoveTo(connected + HttpConnection::kIdleMs + 100);
        QVERIFY(DoorBench::Talk([&] { return !half.Connected() && !trickler.Connected(); }));
        QVERIFY(busy.Connected());
        bench.MoveTo(asked + HttpConnection::kIdleMs + 100);
        QVERIFY(DoorBench::Talk([&] { return !busy.Connected(); }));
        QCOMPARE(bench.ModelRouting(), (QList<int>{1, 2, 3, 4}));
    }

    // So many connections from one address and no more: one over is told
    // so and when to try again, while another address is served; and so
    // many in all. Once a client has gone a new one is served again.
    void connectionsAreLimited()
    {
        DoorBench bench;
        std::vector<std::unique_ptr<RawClient>> clients;
        const auto connect = [&](const QHostAddress& from) {
            clients.push_back(std::make_unique<RawClient>(bench.port, from));
            RawClient& client = *clients.back();
            client.Send("GET", QStringLiteral("/api/v1/link"));
            return DoorBench::Talk([&] { return client.Answered(); }) && client.Status() == 200;
        };
        for (int i = 0; i < GuardedServer::kMostPerAddress; ++i)
            QVERIFY(connect(QHostAddress::LocalHost));
        // Refused clients that sent their request at once read the whole
        // answer: the refusal ends without a reset, and is sent even to a
        // client that has shut its sending side by then.
        std::vector<std::unique_ptr<RawClient>> refused;
        for (int i = 0; i < 30; ++i) {
            refused.push_back(std::make_unique<RawClient>(bench.port));
            refused.back()->Send("PUT", QStringLiteral("/api/v1/routing/A"), R"({"input": 2})");
            if (i % 2 == 1)
                refused.back()->ShutSending();
        }
        for (const auto& over : refused) {
            QVERIFY(DoorBench::Talk([&] { return over->Answered() && !over->Connected(); }));
            QCOMPARE(over->Status(), 503);
            QVERIFY(over->Body().contains("too-many-connections"));
            QVERIFY(!over->Header("Retry-After").isEmpty());
        }
        QVERIFY(connect(QHostAddress(QStringLiteral("127.0.0.2"))));

        for (int address = 3; int(clients.size()) < GuardedServer::kMostConnections; ++address) {
            const QHostAddress from(QStringLiteral("127.0.0.%1").arg(address));
            for (int i = 0; i < GuardedServer::kMostPerAddress &&
                            int(clients.size()) < GuardedServer::kMostConnections;
                 ++i)
                QVERIFY(connect(from));
        }
        RawClient beyond(bench.port, QHostAddress(QStringLiteral("127.0.0.99")));
        QVERIFY(DoorBench::Talk([&] { return beyond.Answered(); }));
        QCOMPARE(beyond.Status(), 503);

        clients.front()->Close();
        std::unique_ptr<RawClient> next;
        QVERIFY(DoorBench::Talk([&] {
            if (!next || next->Answered()) {
                if (next && next->Status() == 200)
                    return true;
                next = std::make_unique<RawClient>(bench.port);
                next->Send("GET", QStringLiteral("/api/v1/link"));
            }
            return false;
        }));
    }

    // Requests sent together on one connection are carried out and
    // answered in the order they were sent, whatever each waits for.
    void pipelinedRequestsAreAnsweredInOrder()
    {
        DoorBench bench;
        RawClient client(bench.port);
        QByteArray requests;
        const auto request = [](const QByteArray& method, const QByteArray& path,
                                const QByteArray& body = {}) {
            return method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\n\r\n" + body;
        };
        client.Write(request("PUT", "/api/v1/routing/A", R"({"input": 2})") +
                     request("GET", "/api/v1/link") + request("GET", "/api/v1/routing") +
                     request("GET", "/api/v1/nothing") + request("GET", "/api/v1/names"));
        QVERIFY(bench.Serve([&] { return client.Answers().size() == 5; }));
        const auto answers = client.Answers();
        QCOMPARE(answers[0].first, QByteArray("HTTP/1.1 200 OK"));
        QVERIFY(answers[0].second.contains("\"outputs\":{\"A\":2}"));
        QVERIFY(answers[1].second.contains("\"up\":true"));
        QVERIFY(answers[2].second.startsWith("{\"A\":2,"));
        QCOMPARE(answers[3].first, QByteArray("HTTP/1.1 404 Not Found"));
        QVERIFY(answers[4].second.contains("\"inputs\""));
        QVERIFY(client.Connected());

        // Carried out in order too: the recall finds the scene saved just
        // before it.
        client.Write(request("PUT", "/api/v1/scenes/P1") +
                     request("POST", "/api/v1/scenes/P1/recall"));
        QVERIFY(bench.Serve([&] { return client.Answers().size() == 7; }));
        QCOMPARE(client.Answers()[5].first, QByteArray("HTTP/1.1 200 OK"));
        QVERIFY2(client.Answers()[6].first == "HTTP/1.1 200 OK", client.Answers()[6].second);
    }

    // How a request is framed and what it asks of the connection: a client
    // that asks to close is closed after its answer; framing that two
    // servers could read two ways, or a version not spoken, is refused and
    // the connection closed; HEAD and OPTIONS are answered; nothing of it
    // reaches the matrix.
    void requestsAreReadStrictly_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("statusLine");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("Connection: close")
            << QByteArray(
                   "GET /api/v1/link HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
            << QByteArray("HTTP/1.1 200 OK") << true << QByteArray("Connection: close");
        QTest::newRow("HTTP/1.0") << QByteArray("GET /api/v1/link HTTP/1.0\r\n\r\n")
                                  << QByteArray("HTTP/1.0 200 OK") << true
                                  << QByteArray("Connection: close");
        QTest::newRow("two lengths")
            << QByteArray("PUT /api/v1/routing/A HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                          "Content-Length: 12\r\nContent-Length: 13\r\n\r\n{\"input\": 2}")
            << QByteArray("HTTP/1.1 400 Bad Request") << true << QByteArray();
        QTest::newRow("chunked behind gzip")
            << QByteArray(
                   "PUT /api/v1/routing/A HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                   "Transfer-Encoding: gzip, chunked\r\n\r\nc\r\n{\"input\": 2}\r\n0\r\n\r\n")
            << QByteArray("HTTP/1.1 501 Not Implemented") << true << QByteArray();
        QTest::newRow("HTTP/9.9") << QByteArray(
                                         "GET /api/v1/link HTTP/9.9\r\nHost: 127.0.0.1\r\n\r\n")
                                  << QByteArray("HTTP/1.1 505 HTTP Version Not Supported") << true
                                  << QByteArray();
        QTest::newRow("HEAD") << QByteArray("HEAD /api/v1/link HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                              << QByteArray("HTTP/1.1 200 OK") << false
                              << QByteArray("Content-Type: application/json");
        QTest::newRow("OPTIONS")
            << QByteArray("OPTIONS /api/v1/routing HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
            << QByteArray("HTTP/1.1 204 No Content") << false
            << QByteArray("Allow: GET, HEAD, PUT, OPTIONS");
        QTest::newRow("OPTIONS where there is nothing")
            << QByteArray("OPTIONS /api/v1/nothing HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
            << QByteArray("HTTP/1.1 404 Not Found") << false << QByteArray();
        QTest::newRow("a bare LF")
            << QByteArray("GET /api/v1/link HTTP/1.1\nHost: 127.0.0.1\n\n")
            << QByteArray("HTTP/1.1 400 Bad Request") << true << QByteArray();
        QTest::newRow("two Hosts")
            << QByteArray("GET /api/v1/link HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: "
                          "matrix.example\r\n\r\n")
            << QByteArray("HTTP/1.1 400 Bad Request") << true << QByteArray();
        QTest::newRow("no Host") << QByteArray("GET /api/v1/link HTTP/1.1\r\n\r\n")
                                 << QByteArray("HTTP/1.1 400 Bad Request") << true << QByteArray();
        QTest::newRow("a method not taken")
            << QByteArray("DELETE /api/v1/routing HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
            << QByteArray("HTTP/1.1 405 Method Not Allowed") << false
            << QByteArray("Allow: GET, HEAD, PUT, OPTIONS");
    }
    void requestsAreReadStrictly()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, statusLine);
        QFETCH(bool, closed);
        QFETCH(QByteArray, header);
        DoorBench bench;
        const qsizetype sent = bench.link.sent.size();
        RawClient client(bench.port);
        client.Write(request);
        QVERIFY(bench.Serve([&] { return client.Received().contains("\r\n\r\n"); }));
        QCOMPARE(client.Received().left(client.Received().indexOf('\r')), statusLine);
        QVERIFY(client.Header("X-Answer-Number").toInt() > 0);
        if (!header.isEmpty())
            QVERIFY2(client.Received().contains("\r\n" + header + "\r\n"), client.Received());
        if (request.startsWith("HEAD"))
            QVERIFY(client.Header("Content-Length").toInt() > 0 && client.Body().isEmpty());
        if (closed) {
            QVERIFY(DoorBench::Talk([&] { return !client.Connected(); }));
        } else {
            client.Send("GET", QStringLiteral("/api/v1/link"));
            QVERIFY(DoorBench::Talk([&] { return client.Answered(); }));
            QCOMPARE(client.Status(), 200);
        }
        QCOMPARE(bench.link.sent.size(), sent);
        QCOMPARE(bench.ModelRouting(), (QList<int>{1, 2, 3, 4}));
    }

    // The page tells browsers who may frame it: no one, unless an origin
    // was allowed, so that a page elsewhere cannot lure a click onto it.
    void thePageCannotBeFramedElsewhere()
    {
        DoorBench bench;
        RawClient client(bench.port);
        client.Send("GET", QStringLiteral("/"));
        QVERIFY(DoorBench::Talk([&] { return client.Answered(); }));
        QCOMPARE(client.Status(), 200);
        QCOMPARE(client.Header("Content-Security-Policy"),
                 QByteArray("frame-ancestors http://panel.example:8000"));
        const auto alone = BrowserGuard({}, {}).FramingHeaders();
        QVERIFY(alone.contains(std::pair<QByteArray, QByteArray>("X-Frame-Options", "DENY")));
        QVERIFY(alone.contains(std::pair<QByteArray, QByteArray>("Content-Security-Policy",
                                                                 "frame-ancestors 'none'")));
    }

    // A client that shuts its sending side after its request can still
    // read: it is answered, once, and then closed.
    void aHalfClosedClientIsAnswered_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("PUT") << QByteArray("PUT") << QStringLiteral("/api/v1/routing/B");
        QTest::newRow("GET") << QByteArray("GET") << QStringLiteral("/api/v1/routing");
    }
    void aHalfClosedClientIsAnswered()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        DoorBench bench;
        RawClient client(bench.port);
        client.Send(method, path, method == "PUT" ? QByteArray(R"({"input": 3})") : QByteArray());
        client.ShutSending();
        QVERIFY(bench.Serve([&] { return client.Answered() && !client.Connected(); }));
        QCOMPARE(client.Status(), 200);
        QCOMPARE(client.Answers().size(), 1);
        QCOMPARE(bench.ModelRouting().value(1), method == "PUT" ? 3 : 2);
    }

    // With a token, clients that do not carry it cannot hold every place:
    // each refusal ends its connection, and places are kept for the token.
    void clientsWithoutTheTokenLeaveRoomForThoseWithIt()
    {
        DoorBench bench(QByteArray("right-token"));
        const QByteArray withToken = "Host: 127.0.0.1\r\nAuthorization: Bearer right-token\r\n";
        std::vector<std::unique_ptr<RawClient>> held;
        // Every place any client may have, from 8 addresses, each asking
        // without the token: refused and closed, they hold nothing.
        for (int address = 2; address < 10; ++address) {
            for (int i = 0; i < GuardedServer::kMostPerAddress; ++i) {
                held.push_back(std::make_unique<RawClient>(
                    bench.port, QHostAddress(QStringLiteral("127.0.0.%1").arg(address))));
                held.back()->Send("GET", QStringLiteral("/api/v1/link"));
                // The service takes the connection before the next comes.
                QCoreApplication::processEvents();
            }
        }
        for (const auto& client : held) {
            QVERIFY(DoorBench::Talk([&] { return client->Answered() && !client->Connected(); }));
            QCOMPARE(client->Status(), 401);
        }
        held.clear();
        // Silent ones hold what they may, and no more.
        const int open = GuardedServer::kMostConnections - GuardedServer::kKeptForToken;
        for (int i = 0; held.size() < std::size_t(open); ++i) {
            held.push_back(std::make_unique<RawClient>(
                bench.port,
                QHostAddress(
                    QStringLiteral("127.0.1.%1").arg(1 + i / GuardedServer::kMostPerAddress))));
            QCoreApplication::processEvents();
        }
        QVERIFY(DoorBench::Talk([&] {
            return std::all_of(held.begin(), held.end(),
                               [](const auto& client) { return client->Connected(); });
        }));
        RawClient stranger(bench.port, QHostAddress(QStringLiteral("127.0.2.1")));
        stranger.Send("GET", QStringLiteral("/"));
        QVERIFY(DoorBench::Talk([&] { return stranger.Answered() && !stranger.Connected(); }));
        QCOMPARE(stranger.Status(), 200);
        RawClient owner(bench.port, QHostAddress(QStringLiteral("127.0.2.2")));
        for (int i = 0; i < 2; ++i) {
            owner.Send("GET", QStringLiteral("/api/v1/link"), {}, withToken);
            QVERIFY(DoorBench::Talk([&] { return owner.Answered(); }));
            QCOMPARE(owner.Status(), 200);
        }
        QVERIFY(owner.Connected());
    }

    // A wrong token costs more than a request: guessing is slowed to a few
    // tries a second, and answered 429 with when to try again.
    void wrongTokensAreRateLimited()
    {
        DoorBench bench(QByteArray("right-token"), 20);
        QList<int> statuses;
        QByteArray retryAfter;
        for (int i = 0; i < 10; ++i) {
            // Each refusal ends its connection.
            RawClient client(bench.port);
            client.Send("GET", QStringLiteral("/api/v1/link"), {},
                        "Host: 127.0.0.1\r\nAuthorization: Bearer wrong\r\n");
            QVERIFY(DoorBench::Talk([&] { return client.Answered() && !client.Connected(); }));
            QCOMPARE(client.Header("Connection"), QByteArray("close"));
            statuses << client.Status();
            retryAfter = client.Header("Retry-After");
        }
        QCOMPARE(statuses.first(), 401);
        QCOMPARE(statuses.last(), 429);
        QVERIFY(statuses.count(401) <= 5);
        QVERIFY(!retryAfter.isEmpty());
    }

    // The idle cut is for clients that send nothing: one whose request is
    // under way when its 30 s would have run out gets its answer.
    void aClientWaitingForItsAnswerIsNotCut()
    {
        DoorBench bench({}, 0, LineFault::NoReply);
        RawClient client(bench.port);
        QVERIFY(DoorBench::Talk([&] { return client.Connected(); }));
        bench.MoveTo(bench.clock.Now() + HttpConnection::kIdleMs - 5000);
        client.Send("PUT", QStringLiteral("/api/v1/routing/A"), R"({"input": 2})");
        QVERIFY(bench.Serve([&] { return client.Answered(); }));
        QCOMPARE(client.Status(), 504);
    }

    // A client that goes while its request is under way does not undo it,
    // and the service goes on serving the others.
    void aClientGoneMidRequestLeavesItDone()
    {
        DoorBench bench;
        {
            RawClient leaving(bench.port);
            leaving.Send("PUT", QStringLiteral("/api/v1/routing/C"), R"({"input": 1})");
            QVERIFY(DoorBench::Talk([&] { return bench.service.Waiting() == 1; }));
        }
        QVERIFY(bench.Serve([&] { return bench.ModelRouting().value(2) == 1; }));
        RawClient next(bench.port);
        next.Send("GET", QStringLiteral("/api/v1/routing"));
        QVERIFY(bench.Serve([&] { return next.Answered(); }));
        QCOMPARE(next.Status(), 200);
    }
};

QTEST_GUILESS_MAIN(TestHttpFrontDoor)
#include "tst_http_front_door.moc"
