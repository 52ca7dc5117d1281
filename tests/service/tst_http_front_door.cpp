#include "../support/ServiceBench.h"
#include "EdidPresets.h"
#include "GuardedServer.h"
#include "HttpFrontDoor.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>

#include <functional>

namespace {
// One HTTP/1.1 connection, written by hand so that a test can also send
// half a request, or send it a byte at a time.
class RawClient {
public:
    explicit RawClient(quint16 port)
    {
        QObject::connect(&socket_, &QTcpSocket::readyRead,
                         [this] { received_ += socket_.readAll(); });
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

private:
    QTcpSocket socket_;
    QByteArray received_;
};

// The service behind its HTTP front door on loopback, on matrix time that
// moves only when a test says.
struct DoorBench : ServiceBench {
    HttpFrontDoor door{api,
                       events,
                       clock,
                       QByteArray(),
                       0,
                       BrowserGuard({QStringLiteral("matrix.example")},
                                    {QStringLiteral("http://panel.example:8000")})};
    quint16 port = door.Listen(QHostAddress::LocalHost, 0);

    DoorBench() : ServiceBench(Transport::Tcp) {}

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
        };
        QStringList exercised{QStringLiteral("GET /api/v1/events")};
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
        half.Write("PUT /api/v1/routing/A HTTP/1.1\r\nContent-Length: 40\r\n\r\n{\"in");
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

        bench.MoveTo(connected + GuardedServer::kIdleMs - 100);
        // A round trip through the service: a drop, had there been one, has
        // reached the clients by its end.
        RawClient probe(bench.port);
        probe.Send("GET", QStringLiteral("/api/v1/link"));
        QVERIFY(DoorBench::Talk([&] { return probe.Answered(); }));
        QVERIFY(half.Connected() && trickler.Connected());
        bench.MoveTo(connected + GuardedServer::kIdleMs + 100);
        QVERIFY(DoorBench::Talk([&] { return !half.Connected() && !trickler.Connected(); }));
        QVERIFY(busy.Connected());
        bench.MoveTo(asked + GuardedServer::kIdleMs + 100);
        QVERIFY(DoorBench::Talk([&] { return !busy.Connected(); }));
        QCOMPARE(bench.ModelRouting(), (QList<int>{1, 2, 3, 4}));
    }

    // So many connections at once and no more: one over is told so and let
    // go, and once a client has gone a new one is served again.
    void connectionsAreLimited()
    {
        DoorBench bench;
        std::vector<std::unique_ptr<RawClient>> clients;
        for (int i = 0; i < GuardedServer::kMostConnections; ++i) {
            clients.push_back(std::make_unique<RawClient>(bench.port));
            clients.back()->Send("GET", QStringLiteral("/api/v1/link"));
            RawClient& client = *clients.back();
            QVERIFY(DoorBench::Talk([&] { return client.Answered(); }));
            QCOMPARE(client.Status(), 200);
        }
        RawClient over(bench.port);
        QVERIFY(DoorBench::Talk([&] { return over.Answered(); }));
        QCOMPARE(over.Status(), 503);
        QVERIFY(over.Body().contains("too-many-connections"));
        QVERIFY(DoorBench::Talk([&] { return !over.Connected(); }));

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
};

QTEST_GUILESS_MAIN(TestHttpFrontDoor)
#include "tst_http_front_door.moc"
