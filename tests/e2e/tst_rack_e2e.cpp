#include "../support/EventBound.h"
#include "../support/ServiceProcess.h"
#include "../support/SimProcess.h"
#include "CtlProcess.h"
#include "RackConfig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {
QJsonObject Object(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// The matrix's routing, read by matrixctl over a link of its own.
QJsonObject RoutingAt(const QStringList& link)
{
    return Object(RunCtl(link + QStringList{"routing", "--json"}).out);
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The matrices the service lists, by name.
QMap<QString, QJsonObject> Listed(const QString& api)
{
    QMap<QString, QJsonObject> listed;
    for (const QJsonValue& each : Http(api + QStringLiteral("matrices"), "GET").Json().toArray())
        listed.insert(each.toObject().value("name").toString(), each.toObject());
    return listed;
}
} // namespace

// One service holding several matrices: each is reached by its name, each
// has its own link and queue, and the paths without a name reach the first.
class TestRackE2e : public QObject {
    Q_OBJECT
private slots:
    void eachMatrixIsReachedAndFailsAlone()
    {
        // The service reaches the bar's 4x4 over TCP and the hall's 8x8 on
        // its serial port; the test reads each over the other link.
        PtySim bar({});
        PtySim hall({"--size", "8x8"});
        QVERIFY(bar.sim.Started() && hall.sim.Started());
        ServiceProcess service({"--tcp", bar.sim.Address(), "--name", "bar", "--serial", hall.tty,
                                "--name", "hall", "--follow-ms", "0"});
        QVERIFY2(!service.Url().isEmpty(), service.Process().readAllStandardError().constData());
        const QString api = service.Url() + QStringLiteral("api/v1/");
        // Each matrix tells its size and model once its link is up.
        QTRY_VERIFY_WITH_TIMEOUT(Listed(api).value("bar").value("up").toBool() &&
                                     Listed(api).value("hall").value("model") ==
                                         QStringLiteral("HDMI MATRIX 8x8"),
                                 kEventBoundMs);
        QCOMPARE(Listed(api).keys(), (QStringList{"bar", "hall"}));
        QCOMPARE(Listed(api).value("hall").value("outputs").toInt(), 8);
        EventClient hallEvents(api + QStringLiteral("matrices/hall/events"));
        QVERIFY(hallEvents.WaitFor(QStringLiteral(R"("matrix":"hall")")));
        EventClient allEvents(api + QStringLiteral("events?matrix=all"));
        QVERIFY(allEvents.WaitFor(QStringLiteral(R"("matrix":"bar")")));
        QVERIFY(allEvents.WaitFor(QStringLiteral(R"("matrix":"hall")")));

        QCOMPARE(Http(api + "matrices/bar/routing/B", "PUT", R"({"input": 3})").status, 200);
        const HttpResult hallSet = Http(api + "matrices/hall/routing/H", "PUT", R"({"input": 7})");
        QCOMPARE(hallSet.status, 200);
        QCOMPARE(hallSet.Json().toObject().value("outputs").toObject(), Object(R"({"H":7})"));
        QCOMPARE(RoutingAt({"--serial", bar.tty}), Object(R"({"A":1,"B":3,"C":3,"D":4})"));
        QCOMPARE(RoutingAt({"--tcp", hall.sim.Address()}).value("H").toInt(), 7);
        // The first read of the routing tells every output as changed.
        QVERIFY(hallEvents.WaitFor(QStringLiteral(R"("H":7})")));
        QVERIFY(!hallEvents.Text().contains(QStringLiteral(R"("matrix":"bar")")));
        // A client of all hears both matrices' changes.
        QVERIFY(allEvents.WaitFor(QStringLiteral(R"("H":7})")));
        QVERIFY(allEvents.WaitFor(QStringLiteral(R"("B":3,"C":3)")));

        // Today's paths reach the first matrix.
        QCOMPARE(Http(api + "routing", "GET").Json(),
                 Http(api + "matrices/bar/routing", "GET").Json());
        QCOMPARE(Http(api + "matrices/lobby/routing", "GET").status, 404);

        // matrixctl reaches one matrix of the service by its name.
        const CtlResult routed =
            RunCtl({"--service", service.Url(), "--matrix", "hall", "route", "G", "5"});
        QCOMPARE(routed.exitCode, 0);
        QCOMPARE(RoutingAt({"--tcp", hall.sim.Address()}).value("G").toInt(), 5);

        // The bar's matrix gone: its own requests fail, the hall's go on.
        bar.sim.Stop();
        QTRY_VERIFY_WITH_TIMEOUT(!Listed(api).value("bar").value("up").toBool(), kEventBoundMs);
        const int barStatus = Http(api + "matrices/bar/routing/A", "PUT", R"({"input": 2})").status;
        QVERIFY2(barStatus == 503 || barStatus == 504, qPrintable(QString::number(barStatus)));
        QElapsedTimer took;
        took.start();
        QCOMPARE(Http(api + "matrices/hall/routing/A", "PUT", R"({"input": 8})").status, 200);
        // The hall's switch waits for no one: a switch and its read-back of
        // 8 outputs over an unpaced line, with room for a busy machine.
        QVERIFY2(took.elapsed() < 5000, qPrintable(QString::number(took.elapsed())));
    }

    void matricesComeAndGoWhileClientsFollow()
    {
        PtySim first({});
        PtySim added({});
        QVERIFY(first.sim.Started() && added.sim.Started());
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("rack.json"));
        ServiceProcess service(
            {"--tcp", first.sim.Address(), "--name", "first", "--config", config});
        QVERIFY(!service.Url().isEmpty());
        const QString api = service.Url() + QStringLiteral("api/v1/");
        EventClient events(api + QStringLiteral("events"));
        QVERIFY(events.WaitFor(QStringLiteral("event: state")));

        const QByteArray lobby =
            QStringLiteral(R"({"name": "lobby", "tcp": "%1"})").arg(added.sim.Address()).toUtf8();
        QCOMPARE(Http(api + "matrices", "POST", lobby).status, 201);
        QCOMPARE(Http(api + "matrices", "POST", lobby).status, 409);
        QCOMPARE(Http(api + "matrices", "POST", R"({"name": "x", "tcp": "no-address"})").status,
                 400);
        QCOMPARE(Http(api + "matrices", "POST", R"({"name": "a/b", "serial": "/dev/null"})").status,
                 400);
        // A file that is no serial port is not opened as one.
        const QByteArray notAPort =
            QStringLiteral(R"({"name": "file", "serial": "%1"})").arg(config).toUtf8();
        QCOMPARE(Http(api + "matrices", "POST", notAPort).status, 400);
        QTRY_VERIFY_WITH_TIMEOUT(Listed(api).value("lobby").value("up").toBool(), kEventBoundMs);
        QCOMPARE(Http(api + "matrices/lobby/routing/A", "PUT", R"({"input": 2})").status, 200);
        QCOMPARE(RoutingAt({"--serial", added.tty}).value("A").toInt(), 2);
        // The file keeps what was added, not the matrices of the command line.
        QCOMPARE(ReadAll(config),
                 RackConfigJson({{"lobby", {Transport::Tcp, added.sim.Address()}}}));

        QCOMPARE(Http(api + "matrices/lobby", "DELETE").status, 200);
        QCOMPARE(Http(api + "matrices/lobby/routing", "GET").status, 404);
        QCOMPARE(Listed(api).keys(), QStringList{"first"});
        QCOMPARE(ReadAll(config), RackConfigJson({}));
        // The first matrix's client was never disturbed.
        QCOMPARE(Http(api + "routing/B", "PUT", R"({"input": 4})").status, 200);
        QVERIFY2(events.WaitFor(QStringLiteral(R"("B":4,"C":3)")), qPrintable(events.Text()));
    }

    // A client reaches what the operator set up and no more: serial ports
    // only, one matrix a link; the paths without a name stay with the
    // first matrix; clients of every matrix follow the rack as it changes;
    // the rack's file keeps what the service does not know, and a change
    // it cannot keep is not made.
    void theRackKeepsToWhatTheOperatorSetUp()
    {
        PtySim first({});
        PtySim stranger({});
        PtySim allowed({});
        QVERIFY(first.sim.Started() && stranger.sim.Started() && allowed.sim.Started());
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("etc")));
        const QString config = dir.filePath(QStringLiteral("etc/rack.json"));
        {
            QFile file(config);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QStringLiteral(R"({"site": "north", "matrices": [{"name": "first",
                "tcp": "%1", "note": "rack 2"}]})")
                           .arg(first.sim.Address())
                           .toUtf8());
        }
        ServiceProcess service(
            {"--config", config, "--allow-serial", allowed.tty, "--follow-ms", "0"});
        QVERIFY2(!service.Url().isEmpty(), service.Process().readAllStandardError().constData());
        const QString api = service.Url() + QStringLiteral("api/v1/");
        EventClient all(api + QStringLiteral("events?matrix=all"));
        EventClient firstOnly(api + QStringLiteral("matrices/first/events"));
        QVERIFY(all.WaitFor(QStringLiteral("event: state")));
        QVERIFY(firstOnly.WaitFor(QStringLiteral("event: state")));

        const auto add = [&api](const QString& name, const QString& kind, const QString& where) {
            return Http(
                api + "matrices", "POST",
                QStringLiteral(R"({"name": "%1", "%2": "%3"})").arg(name, kind, where).toUtf8());
        };
        for (const QString& notAPort :
             {stranger.tty, QStringLiteral("/dev/ptmx"), QStringLiteral("/dev/zero"),
              QStringLiteral("/dev/tty"), config})
            QCOMPARE(add(QStringLiteral("odd"), QStringLiteral("serial"), notAPort).status, 400);
        const HttpResult again =
            add(QStringLiteral("again"), QStringLiteral("tcp"), first.sim.Address());
        QCOMPARE(again.status, 409);
        QVERIFY(again.body.contains("'first'"));

        QCOMPARE(add(QStringLiteral("lobby"), QStringLiteral("serial"), allowed.tty).status, 201);
        QVERIFY(all.WaitFor(QStringLiteral("event: matrix-added")));
        QTRY_VERIFY_WITH_TIMEOUT(Listed(api).value("lobby").value("up").toBool(), kEventBoundMs);
        QCOMPARE(Http(api + "matrices/lobby/routing/A", "PUT", R"({"input": 2})").status, 200);
        QVERIFY(all.WaitFor(QStringLiteral(R"("matrix":"lobby")")));
        const QJsonObject kept = Object(ReadAll(config));
        QCOMPARE(kept.value("site").toString(), QStringLiteral("north"));
        QCOMPARE(kept.value("matrices").toArray().at(0).toObject().value("note").toString(),
                 QStringLiteral("rack 2"));
        QCOMPARE(kept.value("matrices").toArray().at(1).toObject().value("serial").toString(),
                 allowed.tty);

        QCOMPARE(Http(api + "routing", "GET").status, 200);
        QCOMPARE(Http(api + "matrices/first", "DELETE").status, 200);
        QVERIFY(firstOnly.WaitFor(QStringLiteral("event: matrix-removed")));
        QVERIFY(firstOnly.WaitForEnd());
        QVERIFY(all.WaitFor(QStringLiteral("event: matrix-removed")));
        // Gone, the first matrix is not stood in for by the next.
        QCOMPARE(Http(api + "routing", "GET").status, 404);
        QCOMPARE(Http(api + "matrices/lobby/routing", "GET").status, 200);

        // A link planted where the file is is not written through, and a
        // folder gone takes nothing: either way nothing changes.
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.json"));
        QVERIFY(QFile::remove(config));
        QVERIFY(QFile::link(elsewhere, config));
        const HttpResult planted =
            add(QStringLiteral("third"), QStringLiteral("tcp"), stranger.sim.Address());
        QCOMPARE(planted.status, 500);
        QVERIFY(!planted.body.contains(dir.path().toUtf8()));
        QVERIFY(!QFile::exists(elsewhere));
        QVERIFY(QDir(dir.filePath(QStringLiteral("etc"))).removeRecursively());
        QCOMPARE(add(QStringLiteral("third"), QStringLiteral("tcp"), stranger.sim.Address()).status,
                 500);
        QCOMPARE(Http(api + "matrices/lobby", "DELETE").status, 500);
        QCOMPARE(Listed(api).keys(), QStringList{"lobby"});
    }
};

QTEST_MAIN(TestRackE2e)
#include "tst_rack_e2e.moc"
