#include "../support/EventBound.h"
#include "../support/ServiceProcess.h"
#include "../support/SimProcess.h"
#include "CtlProcess.h"
#include "ExpectedOutput.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTest>

namespace {
QJsonObject Object(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

// A token file as the service wants it: its owner's alone.
QString TokenFile(const QTemporaryDir& dir, const QByteArray& token)
{
    const QString path = dir.filePath(QStringLiteral("token"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(token + "\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return path;
}
} // namespace

class TestServiceE2e : public QObject {
    Q_OBJECT
private slots:
    // A client switches an output and every client is told; a change made
    // at the matrix is told as well; the matrix shows what was set, read
    // over its other link.
    void routesAndFollowsOverBothLinks_data() { AddSimulatorLinks(); }
    void routesAndFollowsOverBothLinks()
    {
        QFETCH(bool, serial);
        PtySim bench({});
        QVERIFY(bench.sim.Started());
        ServiceProcess service(bench.CtlLink(serial) + QStringList{"--follow-ms", "300"});
        QVERIFY2(!service.Url().isEmpty(), service.Process().readAllStandardError().constData());
        const QString api = service.Url() + QStringLiteral("api/v1/");
        EventClient events(api + QStringLiteral("events"));
        QVERIFY(events.WaitFor(QStringLiteral("event: state")));

        const HttpResult read = Http(api + "routing", "GET");
        QCOMPARE(read.status, 200);
        QCOMPARE(read.Json().toObject(), Object(R"({"A":1,"B":2,"C":3,"D":4})"));
        const HttpResult set = Http(api + "routing/B", "PUT", R"({"input": 3})");
        QCOMPARE(set.status, 200);
        QCOMPARE(set.Json().toObject().value("outputs").toObject(), Object(R"({"B":3})"));
        QVERIFY(events.WaitFor(QStringLiteral(R"("changed":{"B":3})")));
        const CtlResult other = RunCtl(bench.CtlLink(!serial) + QStringList{"routing", "--json"});
        QCOMPARE(other.out, QByteArray("{\"A\":1,\"B\":3,\"C\":3,\"D\":4}\n"));

        QVERIFY(bench.sim.Control(QStringLiteral("route 4 1")));
        QVERIFY2(events.WaitFor(QStringLiteral(R"("changed":{"A":4})")), qPrintable(events.Text()));
    }

    // matrixctl through the service prints what it prints on a link of its
    // own, and the service holds the serial port meanwhile.
    void matrixctlThroughTheService()
    {
        PtySim bench({"--fault", "input 2 off"});
        QVERIFY(bench.sim.Started());
        ServiceProcess service(bench.CtlLink(true));
        QVERIFY(!service.Url().isEmpty());
        const QStringList through{"--service", service.Url()};
        const QList<std::pair<QStringList, QString>> steps{
            {{"route", "C", "2"}, "route.out"},
            {{"routing", "--json"}, "routing.json"},
            {{"status"}, "status.out"},
            {{"status", "--json"}, "status.json"},
            {{"edid", "set", "2", "4k2k-stereo"}, "edid-set.out"},
            {{"beep", "off", "--json"}, "beep-off.json"},
            {{"info"}, "info.out"},
            {{"info", "--json"}, "info.json"},
        };
        for (const auto& [arguments, expected] : steps) {
            const CtlResult result = RunCtl(through + arguments);
            QVERIFY2(result.exitCode == 0, qPrintable(arguments.join(' ') + ": " + result.err));
            QCOMPARE(result.out, Expected(expected));
        }
        const CtlResult wrong = RunCtl(through + QStringList{"route", "E", "1"});
        QCOMPARE(wrong.exitCode, 2);
        QVERIFY2(wrong.err.contains("no output is called 'E'"), wrong.err.constData());
        QCOMPARE(RunCtl(through + QStringList{"factory-reset", "--yes"}).exitCode, 2);
        const QStringList gone{"--service", "http://127.0.0.1:1/"};
        QCOMPARE(RunCtl(gone + QStringList{"routing"}).exitCode, 3);
    }

    // The matrix going, not answering, or in standby is told with the
    // status that fits; the service finds the matrix again when it is back.
    void faultsAndRecovery()
    {
        const QString address = RandomLoopback();
        auto sim = std::make_unique<SimProcess>(QStringList{"--no-udp"}, address);
        QVERIFY(sim->Started());
        ServiceProcess service({"--tcp", address});
        const QString api = service.Url() + QStringLiteral("api/v1/");
        EventClient events(api + QStringLiteral("events"));
        QVERIFY(events.WaitFor(QStringLiteral(R"("up":true)")));

        QVERIFY(sim->Control(QStringLiteral("drop 02 03 2")));
        const HttpResult silent = Http(api + "routing/A", "PUT", R"({"input": 2})");
        QCOMPARE(silent.status, 504);
        QCOMPARE(silent.Json().toObject().value("error"), QJsonValue("no-answer"));
        // The switch waits for its resend's answer when the standby notice
        // comes: the matrix sends it in place of that answer.
        QVERIFY(sim->Control(QStringLiteral("drop 02 03 1")));
        QVERIFY(sim->Control(QStringLiteral("standby-on 02 03")));
        const HttpResult asleep = Http(api + "routing/A", "PUT", R"({"input": 3})");
        QCOMPARE(asleep.status, 503);
        QVERIFY(events.WaitFor(QStringLiteral("event: standby")));

        sim.reset();
        QVERIFY(events.WaitFor(QStringLiteral(R"("up":false)")));
        const HttpResult down = Http(api + "routing", "GET");
        QCOMPARE(down.status, 503);
        QCOMPARE(down.Json().toObject().value("error"), QJsonValue("link-down"));
        events.Forget();
        sim = std::make_unique<SimProcess>(QStringList{"--no-udp"}, address);
        QVERIFY(sim->Started());
        QVERIFY(events.WaitFor(QStringLiteral(R"("up":true)")));
        QCOMPARE(Http(api + "routing/A", "PUT", R"({"input": 2})").status, 200);
    }

    // A token, limits, and clear errors for what is not right; none of it
    // changes the matrix, and a client gone mid-request harms no one.
    void guards()
    {
        PtySim bench({});
        QVERIFY(bench.sim.Started());
        QTemporaryDir dir;
        const QByteArray token = "d2b7c4e1a9f05c3e8b6a";
        ServiceProcess service(bench.CtlLink(false) +
                               QStringList{"--token-file", TokenFile(dir, token), "--rate", "5"});
        QVERIFY(!service.Url().isEmpty());
        const QString api = service.Url() + QStringLiteral("api/v1/");
        const QList<std::pair<QByteArray, QByteArray>> bearer{{"Authorization", "Bearer " + token}};

        EventClient events(api + "events?token=" + token);
        QVERIFY(events.WaitFor(QStringLiteral("event: state")));
        QCOMPARE(Http(service.Url(), "GET").status, 200); // the page itself is no secret

        const auto whenAllowed =
            [&](const QString& url, const QList<std::pair<QByteArray, QByteArray>>& headers,
                const QByteArray& method = "GET", const QByteArray& body = {}) {
                HttpResult result;
                const bool allowed = QTest::qWaitFor(
                    [&] {
                        result = Http(url, method, body, headers);
                        return result.status != 429;
                    },
                    kEventBoundMs);
                return allowed ? result.status : 429;
            };
        const HttpResult huge =
            Http(api + "routing", "PUT", "{\"A\": \"" + QByteArray(100000, 'x') + "\"}", bearer);
        QCOMPARE(huge.status, 413);
        QCOMPARE(whenAllowed(api + "nowhere", bearer), 404);
        QCOMPARE(whenAllowed(api + "routing", bearer, "PUT", "[1,"), 400);

        // A client that goes while its request waits at the matrix.
        QVERIFY(bench.sim.Control(QStringLiteral("delay 1500")));
        {
            QTcpSocket socket;
            const QUrl url(service.Url());
            socket.connectToHost(url.host(), quint16(url.port()));
            QVERIFY(socket.waitForConnected(5000));
            socket.write(
                "PUT /api/v1/routing/D HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer " +
                token + "\r\nContent-Length: 12\r\n\r\n{\"input\": 1}");
            QVERIFY(socket.waitForBytesWritten(5000));
            QVERIFY(WaitForRequestUnderWay(api, bearer));
        }
        QVERIFY(bench.sim.Control(QStringLiteral("delay 0")));
        // Asked again until the rate limit, spent on the requests above, allows it.
        HttpResult after;
        QTRY_VERIFY_WITH_TIMEOUT((after = Http(api + "routing", "GET", {}, bearer)).status != 429,
                                 kEventBoundMs);
        QCOMPARE(after.status, 200);
        QCOMPARE(after.Json().toObject().value("D"), QJsonValue(1));

        int refused = 0;
        for (int i = 0; i < 15; ++i)
            refused += Http(api + "link", "GET", {}, bearer).status == 429 ? 1 : 0;
        QVERIFY2(refused > 0, "the rate limit let every request through");
        QCOMPARE(RunCtl(bench.CtlLink(true) + QStringList{"routing", "--json"}).out,
                 QByteArray("{\"A\":1,\"B\":2,\"C\":3,\"D\":1}\n"));
        // A failed authentication spends the rate allowance of ten requests:
        // the next is refused until it has grown back.
        const QList<std::pair<QByteArray, QByteArray>> wrong{{"Authorization", "Bearer wrong"}};
        QCOMPARE(whenAllowed(api + "routing", {}), 401);
        QCOMPARE(Http(api + "routing", "GET", {}, wrong).status, 429);
        QCOMPARE(whenAllowed(api + "routing", wrong), 401);
        // The token in the address is for the browser's event stream alone.
        QCOMPARE(whenAllowed(api + "routing?token=" + token, {}), 401);
    }

    // Asked to stop, the service finishes the request under way, answers
    // it, and exits 0.
    void stopsWhenAskedAfterTheRequestUnderWay()
    {
        PtySim bench({});
        QVERIFY(bench.sim.Started());
        ServiceProcess service(bench.CtlLink(false) + QStringList{"--follow-ms", "0"});
        QVERIFY(!service.Url().isEmpty());
        const QString api = service.Url() + QStringLiteral("api/v1/");
        // Up, with the matrix's size read: the request sent is the one under way.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QJsonObject link = Http(api + "link", "GET").Json().toObject();
                return link.value("up").toBool() && link.value("waiting").toInt() == 0;
            },
            kEventBoundMs));
        QVERIFY(bench.sim.Control(QStringLiteral("delay 1000")));
        QTcpSocket socket;
        const QUrl url(service.Url());
        socket.connectToHost(url.host(), quint16(url.port()));
        QVERIFY(socket.waitForConnected(5000));
        socket.write("PUT /api/v1/routing/C HTTP/1.1\r\nHost: localhost\r\n"
                     "Content-Length: 12\r\n\r\n{\"input\": 1}");
        QVERIFY(socket.waitForBytesWritten(5000));
        QVERIFY(WaitForRequestUnderWay(api));
        service.Process().terminate();
        QByteArray answer;
        QVERIFY(QTest::qWaitFor(
            [&] {
                answer += socket.readAll();
                return answer.endsWith("}");
            },
            kEventBoundMs));
        QVERIFY2(answer.startsWith("HTTP/1.1 200 OK"), answer.constData());
        QTRY_COMPARE_WITH_TIMEOUT(service.Process().state(), QProcess::NotRunning, kEventBoundMs);
        QCOMPARE(service.Process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(service.Process().exitCode(), 0);
    }

    // Another machine may reach the service only with a token.
    void refusesOtherNetworksWithoutAToken()
    {
        QProcess process;
        process.start(QStringLiteral(MATRIX_SERVICE_PATH),
                      {"--tcp", "127.0.0.9", "--listen", "0.0.0.0:0"});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardError().contains("--token-file"));
    }
};

QTEST_GUILESS_MAIN(TestServiceE2e)
#include "tst_service_e2e.moc"
