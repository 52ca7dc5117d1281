#include "../support/EventBound.h"
#include "../support/SimProcess.h"
#include "CtlProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// matrixctl with a settings folder of the test's own.
struct Names {
    QTemporaryDir config;

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        return environment;
    }
    CtlResult Run(const QStringList& arguments) const
    {
        return RunCtl(arguments, 30000, Environment());
    }
    QString StorePath() const
    {
        return QDir(config.path()).filePath(QStringLiteral("matrix-controller/matrices.json"));
    }
};

} // namespace

class TestMatrixCtlInstaller : public QObject {
    Q_OBJECT
private slots:
    // Ports named once are routed by their names, and shown by them.
    void namedPortsOverBothLinks_data() { AddSimulatorLinks(); }
    void namedPortsOverBothLinks()
    {
        QFETCH(bool, serial);
        PtySim bench({});
        QVERIFY(bench.sim.Started());
        const QStringList link = bench.CtlLink(serial);
        Names names;
        QCOMPARE(names.Run(link + QStringList{"name", "output", "C", "Projector"}).exitCode, 0);
        QCOMPARE(names.Run(link + QStringList{"name", "input", "2", "Blu-ray"}).exitCode, 0);

        const CtlResult routed = names.Run(link + QStringList{"route", "projector", "Blu-ray"});
        QVERIFY2(routed.exitCode == 0, routed.err.constData());
        QCOMPARE(routed.out, QByteArray("C 2\n"));
        const CtlResult routing = names.Run(link + QStringList{"routing"});
        QCOMPARE(routing.exitCode, 0);
        QVERIFY2(routing.out.contains("C 2  Projector <- Blu-ray\n"), routing.out.constData());
        QVERIFY2(routing.out.contains("A 1\n"), routing.out.constData());
        // Scripts that read the routing as JSON see what they always saw.
        QVERIFY(names.Run(link + QStringList{"routing", "--json"}).out.startsWith("{\"A\":1,"));
        QCOMPARE(names.Run(link + QStringList{"names", "--json"}).out,
                 QByteArray(R"({"inputs":{"2":"Blu-ray"},"outputs":{"C":"Projector"}})"
                            "\n"));
        // Names belong to the matrix they were given on.
        QCOMPARE(names.Run({"--tcp", "127.0.0.1", "names"}).out,
                 QByteArray("no port of this matrix is named\n"));
    }

    // A port given by a name that does not pick one is refused before
    // anything is sent; the names known are listed.
    void namesThatPickNoPortAreUsageErrors_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown output")
            << QStringList{"route", "Beamer", "1"}
            << "no output is called 'Beamer'; A..D or a name (A Screen, B screen, D Bar)";
        QTest::newRow("unknown input") << QStringList{"route", "D", "DVD"}
                                       << "no input is called 'DVD'; 1..4 or a name "
                                          "(none named yet)";
        QTest::newRow("ambiguous output")
            << QStringList{"route", "SCREEN", "1"}
            << "'SCREEN' names outputs A and B; give the output by its letter (A Screen, B "
               "screen, D Bar)";
        QTest::newRow("a name that reads as a port")
            << QStringList{"name", "input", "1", "3"}
            << "'3' would read as a port; names need more than a letter or a number";
    }
    void namesThatPickNoPortAreUsageErrors()
    {
        QFETCH(QStringList, words);
        QFETCH(QString, error);
        Names names;
        QVERIFY(QDir().mkpath(QFileInfo(names.StorePath()).absolutePath()));
        QFile store(names.StorePath());
        QVERIFY(store.open(QIODevice::WriteOnly));
        // Two outputs of one name: another program, or a hand, wrote it so.
        store.write(R"({"version": 1, "matrices": [{"link": "tcp:127.0.0.1", "names":
                       {"outputs": {"A": "Screen", "B": "screen", "D": "Bar"}}}]})");
        store.close();
        const CtlResult result = names.Run(QStringList{"--tcp", "127.0.0.1"} + words);
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(QString::fromUtf8(result.err), QStringLiteral("matrixctl: %1\n").arg(error));
    }

    // One input to every output, reported output by output; a matrix that
    // stops answering ends it, and what was not sent is said.
    void routeAllOverBothLinks_data() { AddSimulatorLinks(); }
    void routeAllOverBothLinks()
    {
        QFETCH(bool, serial);
        PtySim bench({});
        QVERIFY(bench.sim.Started());
        const QStringList link = bench.CtlLink(serial);
        Names names;
        const CtlResult all = names.Run(link + QStringList{"route", "all", "3"});
        QVERIFY2(all.exitCode == 0, all.err.constData());
        QCOMPARE(all.out, QByteArray("A 3\nB 3\nC 3\nD 3\n"));
        QCOMPARE(names.Run(link + QStringList{"routing", "--json"}).out,
                 QByteArray(R"({"A":3,"B":3,"C":3,"D":3})"
                            "\n"));

        // The first switch and its resend go unanswered.
        QVERIFY(bench.sim.Control(QStringLiteral("drop 02 03 2")));
        const CtlResult stopped = names.Run(link + QStringList{"route", "all", "1", "--json"});
        QCOMPARE(stopped.exitCode, 1);
        // What took, and why the rest did not, in one object.
        const QJsonObject told = QJsonDocument::fromJson(stopped.out).object();
        QCOMPARE(told.value("ok"), QJsonValue(false));
        QCOMPARE(told.value("error"), QJsonValue("no-answer"));
        QCOMPARE(told.value("outputs"), QJsonValue(QJsonObject{}));
        QVERIFY(told.value("message").toString().contains("output D was not sent"));
        QVERIFY2(stopped.err.contains("output A: ") &&
                     stopped.err.contains("output B was not sent; output C was not sent; "
                                          "output D was not sent"),
                 stopped.err.constData());
        // Output A switched without saying so, and was not claimed; the
        // others were left alone.
        QCOMPARE(names.Run(link + QStringList{"routing", "--json"}).out,
                 QByteArray(R"({"A":1,"B":3,"C":3,"D":3})"
                            "\n"));
    }

    // A scene holds what the matrix shows; a recall switches only the
    // outputs that differ and claims only what it read back.
    void scenesOverBothLinks_data() { AddSimulatorLinks(); }
    void scenesOverBothLinks()
    {
        QFETCH(bool, serial);
        PtySim bench({"--verbose"});
        QVERIFY(bench.sim.Started());
        SimLog log{bench.sim, {}};
        const QString switches =
            (serial ? QStringLiteral("<- pty ") : QStringLiteral("<- tcp ")) + "A5 5B 02 03 ";
        const QStringList link = bench.CtlLink(serial);
        Names names;
        QVERIFY(bench.sim.Control(QStringLiteral("route 2 1")));
        const CtlResult saved = names.Run(link + QStringList{"scene", "save", "Evening"});
        QVERIFY2(saved.exitCode == 0, saved.err.constData());
        QCOMPARE(saved.out, QByteArray("scene Evening: A 2, B 2, C 3, D 4\n"));

        QVERIFY(bench.sim.Control(QStringLiteral("route 1 1")));
        QVERIFY(bench.sim.Control(QStringLiteral("route 1 2")));
        const CtlResult recalled = names.Run(link + QStringList{"scene", "recall", "evening"});
        QVERIFY2(recalled.exitCode == 0, recalled.err.constData());
        QCOMPARE(recalled.out, QByteArray("A 2\nB 2\nC 3\nD 4\n"));
        // Every program has ended: the log holds all there is. Saving sent
        // no switch, and the recall only the two for A and B.
        QTRY_COMPARE_WITH_TIMEOUT(log.Count(switches), 2, kEventBoundMs);

        // Output A differs, and its switch goes unanswered.
        QVERIFY(bench.sim.Control(QStringLiteral("route 3 1")));
        QVERIFY(bench.sim.Control(QStringLiteral("drop 02 03 2")));
        const CtlResult stopped =
            names.Run(link + QStringList{"scene", "recall", "Evening", "--json"});
        QCOMPARE(stopped.exitCode, 1);
        const QJsonObject told = QJsonDocument::fromJson(stopped.out).object();
        QCOMPARE(told.value("ok"), QJsonValue(false));
        QCOMPARE(told.value("error"), QJsonValue("no-answer"));
        QCOMPARE(told.value("outputs"), QJsonValue(QJsonObject{}));
        QCOMPARE(told.value("scene"), QJsonValue("Evening"));
        QVERIFY2(stopped.err.contains("output A: ") &&
                     stopped.err.contains("output B was not read back"),
                 stopped.err.constData());
    }

    // Scenes and names travel together to another matrix; what would replace
    // a scene of another content waits for --replace; a file of a newer
    // version is refused.
    // An 8x8 matrix: its size is read once and remembered, and routing,
    // names and scenes reach outputs A..H and inputs 1..8; a 4x4 refuses a
    // port past D before anything is sent.
    void biggerMatrixOverBothLinks_data() { AddSimulatorLinks(); }
    void biggerMatrixOverBothLinks()
    {
        QFETCH(bool, serial);
        PtySim bench({"--size", "8x8", "--verbose"});
        QVERIFY(bench.sim.Started());
        SimLog log{bench.sim, {}};
        const QStringList link = bench.CtlLink(serial);
        Names names;
        // Before the size is known, H is past a 4x4.
        const CtlResult early = names.Run(link + QStringList{"route", "H", "7"});
        QCOMPARE(early.exitCode, 2);
        QVERIFY2(early.err.contains("this matrix is 4x4 as far as known"), early.err.constData());

        const CtlResult routing = names.Run(link + QStringList{"routing", "--json"});
        QVERIFY2(routing.exitCode == 0, routing.err.constData());
        QCOMPARE(routing.out, QByteArray(R"({"A":1,"B":2,"C":3,"D":4,"E":1,"F":1,"G":1,"H":1})"
                                         "\n"));
        QCOMPARE(names.Run(link + QStringList{"name", "output", "H", "Lobby"}).exitCode, 0);
        QCOMPARE(names.Run(link + QStringList{"name", "input", "8", "Camera"}).exitCode, 0);
        const CtlResult routed = names.Run(link + QStringList{"route", "Lobby", "Camera"});
        QVERIFY2(routed.exitCode == 0, routed.err.constData());
        QCOMPARE(routed.out, QByteArray("H 8\n"));

        const CtlResult saved = names.Run(link + QStringList{"scene", "save", "Gala"});
        QVERIFY2(saved.exitCode == 0, saved.err.constData());
        QCOMPARE(saved.out, QByteArray("scene Gala: A 1, B 2, C 3, D 4, E 1, F 1, G 1, H 8\n"));
        QVERIFY(bench.sim.Control(QStringLiteral("route 5 7")));
        const CtlResult recalled = names.Run(link + QStringList{"scene", "recall", "Gala"});
        QVERIFY2(recalled.exitCode == 0, recalled.err.constData());
        QCOMPARE(recalled.out, QByteArray("A 1\nB 2\nC 3\nD 4\nE 1\nF 1\nG 1\nH 8\n"));
        const CtlResult all = names.Run(link + QStringList{"route", "all", "6"});
        QVERIFY2(all.exitCode == 0, all.err.constData());
        QCOMPARE(all.out.count('\n'), 8);
        // The size was asked once, by the first routing read, and the recall
        // switched only output G.
        const QString sent = serial ? QStringLiteral("<- pty ") : QStringLiteral("<- tcp ");
        QTRY_COMPARE_WITH_TIMEOUT(log.Count(sent + "A5 5B 02 03 "), 1 + 1 + 8, kEventBoundMs);
        QCOMPARE(log.Count(sent + "A5 5B 01 02 "), 1);
        QCOMPARE(log.Count(sent + "A5 5B 02 03 01 00 07 "), 1);

        PtySim small({});
        QVERIFY(small.sim.Started());
        const QStringList smallLink = small.CtlLink(serial);
        QCOMPARE(names.Run(smallLink + QStringList{"routing"}).exitCode, 0);
        const CtlResult past = names.Run(smallLink + QStringList{"route", "E", "1"});
        QCOMPARE(past.exitCode, 2);
        QVERIFY2(past.err.contains("A..D"), past.err.constData());
        QCOMPARE(names.Run(smallLink + QStringList{"name", "output", "E", "Lobby"}).exitCode, 2);
    }

    // Each matrix reached is remembered; once named, --matrix NAME reaches
    // it over its own link, with its own port names.
    void severalMatricesByName()
    {
        PtySim bar({});
        PtySim lobby({});
        QVERIFY(bar.sim.Started());
        QVERIFY(lobby.sim.Started());
        Names names;
        const QString barLink = QStringLiteral("tcp:") + bar.sim.Address();
        const QString lobbyLink = QStringLiteral("serial:") + lobby.tty;
        QCOMPARE(names.Run(bar.CtlLink(false) + QStringList{"routing"}).exitCode, 0);
        QCOMPARE(names.Run(lobby.CtlLink(true) + QStringList{"routing"}).exitCode, 0);
        QCOMPARE(names.Run({"matrix", "list"}).out,
                 (barLink + "  " + barLink + "\n" + lobbyLink + "  " + lobbyLink + "\n").toUtf8());

        QCOMPARE(names.Run(bar.CtlLink(false) + QStringList{"matrix", "name", "Bar"}).exitCode, 0);
        QCOMPARE(names.Run(lobby.CtlLink(true) + QStringList{"matrix", "name", "Lobby"}).exitCode,
                 0);
        const CtlResult taken =
            names.Run(lobby.CtlLink(true) + QStringList{"matrix", "name", "bar"});
        QCOMPARE(taken.exitCode, 2);
        QVERIFY2(taken.err.contains("is called Bar already"), taken.err.constData());
        QCOMPARE(names.Run({"--matrix", "lobby", "name", "output", "A", "Screen"}).exitCode, 0);

        QVERIFY(bar.sim.Control(QStringLiteral("route 3 1")));
        QCOMPARE(names.Run({"--matrix", "BAR", "routing"}).out, QByteArray("A 3\nB 2\nC 3\nD 4\n"));
        const CtlResult routed = names.Run({"--matrix", "Lobby", "route", "Screen", "4"});
        QVERIFY2(routed.exitCode == 0, routed.err.constData());
        QCOMPARE(names.Run(lobby.CtlLink(true) + QStringList{"routing", "--json"}).out.left(7),
                 QByteArray(R"({"A":4,)"));

        const CtlResult unknown = names.Run({"--matrix", "Attic", "routing"});
        QCOMPARE(unknown.exitCode, 2);
        QCOMPARE(unknown.err, QByteArray("matrixctl: no matrix is called 'Attic' (Bar, Lobby)\n"));
        QCOMPARE(names.Run({"--matrix", "Bar", "--tcp", "127.0.0.1", "routing"}).exitCode, 2);
        QCOMPARE(names.Run({"matrix", "list", "--json"}).out.count("\"name\""), 2);
    }

    void scenesExportAndImport()
    {
        Names names;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("scenes.json"));
        const QStringList room1{"--tcp", "127.0.0.1"};
        const QStringList room2{"--serial", "/dev/ttyUSB9"};
        QCOMPARE(names.Run(room1 + QStringList{"name", "input", "2", "Blu-ray"}).exitCode, 0);
        QFile store(names.StorePath());
        QVERIFY(store.open(QIODevice::ReadOnly));
        QByteArray contents = store.readAll();
        store.close();
        // A scene saved on room 1, as `scene save` would have.
        contents.replace(R"("name": "tcp:127.0.0.1",)",
                         R"("name": "tcp:127.0.0.1", "scenes": [{"name": "Film",
                            "routing": {"A": 2, "B": 2, "C": 1, "D": 1}}],)");
        QVERIFY(store.open(QIODevice::WriteOnly));
        store.write(contents);
        store.close();

        QCOMPARE(names.Run(room1 + QStringList{"scene", "export", file}).exitCode, 0);
        QCOMPARE(names.Run(room2 + QStringList{"scene", "import", file}).exitCode, 0);
        QCOMPARE(names.Run(room2 + QStringList{"scene", "list"}).out,
                 QByteArray("Film: A 2, B 2, C 1, D 1\n"));
        QCOMPARE(names.Run(room2 + QStringList{"names"}).out, QByteArray("input 2 Blu-ray\n"));

        QCOMPARE(names.Run(room2 + QStringList{"name", "input", "2", "Game"}).exitCode, 0);
        const CtlResult clash = names.Run(room2 + QStringList{"scene", "import", file});
        QCOMPARE(clash.exitCode, 2);
        QCOMPARE(clash.err, QByteArray("matrixctl: importing would replace the name of input "
                                       "2; give --replace to let it\n"));
        QCOMPARE(names.Run(room2 + QStringList{"names"}).out, QByteArray("input 2 Game\n"));
        QCOMPARE(names.Run(room2 + QStringList{"scene", "import", file, "--replace"}).exitCode, 0);
        QCOMPARE(names.Run(room2 + QStringList{"names"}).out, QByteArray("input 2 Blu-ray\n"));

        QFile newer(file);
        QVERIFY(newer.open(QIODevice::WriteOnly));
        newer.write(R"({"version": 2, "scenes": []})");
        newer.close();
        const CtlResult refused = names.Run(room2 + QStringList{"scene", "import", file});
        QCOMPARE(refused.exitCode, 2);
        QVERIFY2(refused.err.contains("newer version"), refused.err.constData());
    }

    // Programs naming ports at the same moment each keep their name.
    void writersAtOnceLoseNothing()
    {
        Names names;
        std::vector<std::unique_ptr<QProcess>> writers;
        const QStringList ports{"1", "2", "3", "4", "A", "B", "C", "D"};
        for (const QString& port : ports) {
            auto writer = std::make_unique<QProcess>();
            writer->setProcessEnvironment(names.Environment());
            const bool input = port[0].isDigit();
            writer->start(QStringLiteral(MATRIXCTL_PATH),
                          {"--serial", "/dev/ttyUSB9", "name", input ? "input" : "output", port,
                           "Port " + port});
            writers.push_back(std::move(writer));
        }
        for (const auto& writer : writers) {
            QVERIFY(writer->waitForFinished(30000));
            QCOMPARE(writer->exitCode(), 0);
        }
        const CtlResult listed = names.Run({"--serial", "/dev/ttyUSB9", "names"});
        for (const QString& port : ports)
            QVERIFY2(listed.out.contains((" " + port + " Port " + port + "\n").toUtf8()),
                     listed.out.constData());
    }
};

QTEST_GUILESS_MAIN(TestMatrixCtlInstaller)
#include "tst_matrixctl_installer.moc"
