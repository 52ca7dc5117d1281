/*
 * Runs the matrixctl command-line tool as a child process through RunCtl and checks its exit code,
 * standard output and standard error. The runs go against simulator processes or against addresses
 * where nothing listens. Successful commands are compared with expected files through Expected;
 * usage errors, link failures and JSON error objects are compared line for line. The simulator's
 * verbose log shows whether a refused command sent anything. The exit codes seen here are 0 for
 * success, 1 for a search with no answer, 2 for bad usage and 3 for a link that cannot be opened.
 */
#include "../support/EdidBytes.h"
#include "../support/EventBound.h"
#include "../support/SimProcess.h"
#include "CtlProcess.h"
#include "ExpectedOutput.h"

#include "FirmwareImage.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

using Result = CtlResult;

// Tests that expect an early refusal pass 10000 ms instead of the 30000 default.
Result Run(const QStringList& arguments, int timeoutMs = 30000)
{
    return RunCtl(arguments, timeoutMs);
}
} // namespace

class TestMatrixCtl : public QObject {
    Q_OBJECT
private slots:
    // Every command over both links, its output as the expected file says.
    void commandsOverBothLinks_data() { AddSimulatorLinks(); }
    void commandsOverBothLinks()
    {
        QFETCH(bool, serial);
        PtySim bench({"--fault", "input 2 off"});
        SimProcess& sim = bench.sim;
        QVERIFY(sim.Started());
        // The --tcp or --serial arguments for the row's link, put in front of every command.
        const QStringList link = bench.CtlLink(serial);
        // The steps run in order on one simulator, so each output holds the state left by the
        // steps before it.
        const QList<std::pair<QStringList, QString>> steps{
            {{"route", "C", "2"}, "route.out"},
            {{"routing", "--json"}, "routing.json"},
            {{"status"}, "status.out"},
            {{"status", "--json"}, "status.json"},
            {{"edid", "set", "2", "4k2k-stereo"}, "edid-set.out"},
            {{"edid", "copy", "B", "3"}, "edid-copy.out"},
            {{"edid", "status"}, "edid-status.out"},
            {{"edid", "status", "--json"}, "edid-status.json"},
            {{"beep", "off", "--json"}, "beep-off.json"},
            {{"edid", "set", "4", "default", "--json"}, "edid-default.json"},
            {{"info"}, "info.out"},
            {{"info", "--json"}, "info.json"},
        };
        for (const auto& [arguments, expected] : steps) {
            const Result result = Run(link + arguments);
            // If a step exits non-zero, the failure shows the command and its standard error.
            QVERIFY2(result.exitCode == 0, qPrintable(arguments.join(' ') + ": " + result.err));
            QCOMPARE(result.out, Expected(expected));
        }
        QVERIFY(Run(link + QStringList{"beep", "on"}).exitCode == 0);

        const QString file = WriteFile(bench.dir.filePath("display.bin"), MakeEdid(true));
        // Input 3 is first set to a preset, so the later dump can match only if the load wrote the
        // file's own bytes.
        QVERIFY(Run(link + QStringList{"edid", "set", "3", "1080p-stereo"}).exitCode == 0);
        const Result loaded = Run(link + QStringList{"edid", "load", file, "3"});
        QCOMPARE(loaded.exitCode, 0);
        QVERIFY(sim.Control("dump-edid 3 " + bench.dir.filePath("dump.bin")));
        QFile dump(bench.dir.filePath("dump.bin"));
        QVERIFY(dump.open(QIODevice::ReadOnly));
        QCOMPARE(dump.readAll(), MakeEdid(true));

        // A route is changed just before the reset, so that routing-after-reset.json shows the
        // reset putting it back.
        QVERIFY(sim.Control("route 4 1"));
        const Result reset = Run(link + QStringList{"factory-reset", "--yes"});
        QCOMPARE(reset.exitCode, 0);
        QCOMPARE(reset.out, Expected("factory-reset.out"));
        QCOMPARE(Run(link + QStringList{"routing", "--json"}).out,
                 Expected("routing-after-reset.json"));
    }

    // A change ends only once the matrix has said what the input presents
    // now, however late that answer comes.
    void edidChangeWaitsForTheReadBack_data() { AddSimulatorLinks(); }
    void edidChangeWaitsForTheReadBack()
    {
        QFETCH(bool, serial);
        // With the delay fault the read-back comes late, yet the JSON must still hold input 2's
        // label under presents.
        PtySim bench({"--fault", "delay 600"});
        SimProcess& sim = bench.sim;
        QVERIFY(sim.Started());
        const QStringList link = bench.CtlLink(serial);
        const Result set = Run(link + QStringList{"edid", "set", "2", "3d-hd", "--json"});
        QCOMPARE(set.exitCode, 0);
        QCOMPARE(set.out, QByteArray(R"({"ok":true,"presents":{"2":{"label":"3D,HD Audio 7.1",)"
                                     R"("preset":"3d-hd"}},"preset":"3d-hd","target":2})"
                                     "\n"));
    }

    void upgrade()
    {
        QTemporaryDir dir;
        SimProcess sim(
            {"--no-udp", "--fault", "reboot-ms 200", "--dump-firmware", dir.filePath("dump.bin")});
        QVERIFY(sim.Started());
        // Two leading bytes, then 700 bytes counting up modulo 251; the dump must hold those 700
        // bytes without the first two, as the last comparison checks.
        QByteArray image("\xA4\x5B", 2);
        for (int i = 0; i < 700; ++i)
            image += char(i % 251);
        const std::vector<std::uint8_t> bytes(image.begin(), image.end());
        // The upgrade file is the scrambled form of the plain image.
        const auto scrambled = ScrambleFirmware(bytes);
        const QString file = WriteFile(dir.filePath("matrix.fw"),
                                       QByteArray(reinterpret_cast<const char*>(scrambled.data()),
                                                  qsizetype(scrambled.size())));
        const Result result = Run({"--tcp", sim.Address(), "upgrade", file});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, QByteArray("upgrade done\n"));
        // Not a terminal: plain progress lines.
        QVERIFY2(result.err.contains("progress 100%"), result.err.constData());
        QFile dump(dir.filePath("dump.bin"));
        QVERIFY(dump.open(QIODevice::ReadOnly));
        QCOMPARE(dump.readAll().left(700), image.mid(2));
    }

    void closedPortIsExitThree()
    {
        // Three ways a link can fail to open all give exit 3: a TCP port with nothing listening, a
        // serial path that does not exist, and a host name that does not resolve.
        QCOMPARE(Run({"--tcp", RandomLoopback(), "info"}).exitCode, 3);
        QTemporaryDir dir;
        QCOMPARE(Run({"--serial", dir.filePath("no-such-port"), "info"}).exitCode, 3);
        // .invalid is a reserved top-level domain, so this name cannot resolve.
        const Result unknownHost = Run({"--tcp", "no-such-host.invalid", "info"});
        QCOMPARE(unknownHost.exitCode, 3);
        QCOMPARE(unknownHost.err,
                 QByteArray("matrixctl: cannot resolve no-such-host.invalid to an IPv4 address\n"));
    }

    // Each refusal says in one line what is wrong, before anything is opened.
    void usageErrorsSayWhatIsWrong_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        const QStringList tcp{"--tcp", "127.0.0.1"};
        QTest::newRow("two links")
            << QStringList{"--tcp", "127.0.0.1", "--serial", "/dev/null", "info"}
            << "give only one link: --tcp ADDR, --serial PATH, --matrix NAME or --service URL";
        QTest::newRow("no link")
            << QStringList{"info"}
            << "give the matrix with --tcp ADDR, --serial PATH, --matrix NAME or --service URL";
        QTest::newRow("bad host") << QStringList{"--tcp", "-x", "info"}
                                  << "--tcp needs a host name or a dotted IPv4 address, not '-x'";
        QTest::newRow("output E")
            << tcp + QStringList{"route", "E", "2"}
            << "no output is called 'E'; A..D or a name (none named yet); this matrix is "
               "4x4 as far as known (matrixctl info reads its size)";
        QTest::newRow("input 9") << tcp + QStringList{"route", "A", "9"}
                                 << "no input is called '9'; 1..4 or a name (none named yet)";
        // The test body replaces DIR in both the arguments and the message with the path of its
        // temporary folder.
        QTest::newRow("missing EDID file") << tcp + QStringList{"edid", "load", "DIR/none.bin", "1"}
                                           << "no such file: DIR/none.bin";
        QTest::newRow("EDID file a FIFO")
            << tcp + QStringList{"edid", "load", "DIR/fifo", "1"} << "not a regular file: DIR/fifo";
        QTest::newRow("firmware a folder")
            << tcp + QStringList{"upgrade", "DIR"} << "not a regular file: DIR";
        QTest::newRow("unknown option") << tcp + QStringList{"--frobnicate", "info"}
                                        << "unknown option '--frobnicate'; see --help";
    }
    void usageErrorsSayWhatIsWrong()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        QTemporaryDir dir;
        // Every row gets the FIFO, so the rows that need a file that is not regular can point at
        // it; mkfifo comes from POSIX sys/stat.h.
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600) == 0);
        arguments.replaceInStrings(QStringLiteral("DIR"), dir.path());
        error.replace(QStringLiteral("DIR"), dir.path());
        const Result result = Run(arguments, 10000);
        // Exit 2 marks bad usage, and all of standard error must be the one prefixed line.
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(QString::fromUtf8(result.err), QStringLiteral("matrixctl: %1\n").arg(error));
    }

    // Every error is one line on standard error and, with --json, one object
    // on standard output that says the same; the exit code is the same both
    // ways.
    void errorsAreToldInJsonToo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("message");
        const QStringList tcp{"--tcp", "127.0.0.1"};
        QTest::newRow("route all without an input")
            << tcp + QStringList{"route", "all"} << 2 << "bad-usage"
            << "route all needs one input: route all INPUT (1..4 or its name)";
        QTest::newRow("route with one word")
            << tcp + QStringList{"route", "C"} << 2 << "bad-usage"
            << "route needs an output A..D and an input 1..4, or their names: route OUTPUT INPUT";
        QTest::newRow("unknown option as typed")
            << tcp + QStringList{"routing", "--bogus"} << 2 << "bad-usage"
            << "unknown option '--bogus'; see --help";
        QTest::newRow("no command") << QStringList{} << 2 << "bad-usage"
                                    << "give a command; see matrixctl --help";
        // The temporary folder is empty, so ttyUSB9 in it does not exist.
        QTest::newRow("serial port missing")
            << QStringList{"--serial", "DIR/ttyUSB9", "info"} << 3 << "link-down"
            << "cannot open the serial port DIR/ttyUSB9: DIR/ttyUSB9 does not exist; is the "
               "adapter plugged in?";
        // CLOSED becomes a random loopback address with nothing listening; the message adds port
        // 8000 by itself.
        QTest::newRow("nothing on the port")
            << QStringList{"--tcp", "CLOSED", "info"} << 3 << "link-down"
            << "cannot connect to CLOSED:8000";
        QTest::newRow("scene file a FIFO")
            << tcp + QStringList{"scene", "import", "DIR/fifo"} << 2 << "bad-usage"
            << "DIR/fifo cannot be read: not a regular file";
        QTest::newRow("scene not kept")
            << tcp + QStringList{"scene", "delete", "Film"} << 2 << "bad-usage"
            << "there is no scene 'Film'";
    }
    void errorsAreToldInJsonToo()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, word);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600) == 0);
        // One address is drawn for both runs, so the plain and JSON messages can match exactly.
        const QString closed = RandomLoopback();
        message.replace(QStringLiteral("DIR"), dir.path());
        message.replace(QStringLiteral("CLOSED"), closed);
        arguments.replaceInStrings(QStringLiteral("DIR"), dir.path());
        arguments.replaceInStrings(QStringLiteral("CLOSED"), closed);

        const Result plain = Run(arguments, 10000);
        QCOMPARE(plain.exitCode, exitCode);
        // Without --json, nothing goes to standard output, even on error.
        QCOMPARE(plain.out, QByteArray());
        QCOMPARE(QString::fromUtf8(plain.err), QStringLiteral("matrixctl: %1\n").arg(message));

        const Result json = Run(arguments + QStringList{"--json"}, 10000);
        QCOMPARE(json.exitCode, exitCode);
        // --json leaves standard error as it was and adds the object on standard output.
        QCOMPARE(json.err, plain.err);
        // Exactly one newline, at the end, so the object is printed on a single line.
        QVERIFY2(json.out.endsWith('\n') && json.out.count('\n') == 1, json.out.constData());
        QJsonParseError error{};
        const QJsonObject told = QJsonDocument::fromJson(json.out, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // QJsonObject equality rejects any extra key, so the object holds exactly these three.
        QCOMPARE(told, (QJsonObject{{"ok", false}, {"error", word}, {"message", message}}));
    }

    // A group of commands has help of its own.
    void helpOfACommandGroup()
    {
        const Result scene = Run({"scene", "--help"});
        QCOMPARE(scene.exitCode, 0);
        for (const char* command : {"scene save NAME", "scene recall NAME", "scene import FILE"})
            QVERIFY2(scene.out.contains(command), scene.out.constData());
        // Group help lists only that group's commands.
        QVERIFY(!scene.out.contains("edid set"));
        QVERIFY(Run({"edid", "--help"}).out.contains("edid copy OUTPUT TARGET"));
    }

    // A matrix that tells each input twice is still shown one line an input.
    void edidStatusOfARepeatingMatrix()
    {
        SimProcess sim({"--no-udp", "--fault", "repeat 40"});
        QVERIFY(sim.Started());
        const Result status = Run({"--tcp", sim.Address(), "edid", "status"});
        QCOMPARE(status.exitCode, 0);
        // The expected file holds default labels, since nothing was changed on this simulator.
        QCOMPARE(status.out, Expected("edid-status-defaults.out"));
    }

    void searchFindingNothingIsExitOne()
    {
        // Nothing listens on this loopback broadcast address.
        const Result none = Run({"search", "--broadcast", RandomLoopback(), "--wait", "300"});
        // A search with no answer gives exit 1, not the 3 of a link failure, and standard output
        // stays empty.
        QCOMPARE(none.exitCode, 1);
        QCOMPARE(none.err, QByteArray("matrixctl: no matrix answered the search\n"));
        QVERIFY(none.out.isEmpty());
    }

    // Bad input is refused before anything reaches the matrix.
    void refusedInput_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("output E") << QStringList{"route", "E", "1"};
        QTest::newRow("input 5") << QStringList{"route", "A", "5"};
        QTest::newRow("unknown preset") << QStringList{"edid", "set", "all", "8k-stereo"};
        QTest::newRow("target 0") << QStringList{"edid", "copy", "B", "0"};
        // SHORT becomes a 100-byte file of 0x01 bytes, which both the EDID load and the upgrade
        // must refuse.
        QTest::newRow("EDID file too short") << QStringList{"edid", "load", "SHORT", "1"};
        QTest::newRow("beep maybe") << QStringList{"beep", "maybe"};
        QTest::newRow("reset unconfirmed") << QStringList{"factory-reset"};
        QTest::newRow("firmware without parts") << QStringList{"upgrade", "SHORT"};
        QTest::newRow("unknown command") << QStringList{"reboot"};
        QTest::newRow("extra word") << QStringList{"routing", "now"};
    }
    void refusedInput()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir dir;
        arguments.replaceInStrings(QStringLiteral("SHORT"),
                                   WriteFile(dir.filePath("short.bin"), QByteArray(100, '\1')));
        // With verbose logging the simulator logs each frame it receives, so a count of zero for
        // '<- tcp' lines shows nothing was sent.
        SimProcess sim({"--no-udp", "--verbose"});
        QVERIFY(sim.Started());
        SimLog log{sim, {}};
        const Result result = Run(QStringList{"--tcp", sim.Address()} + arguments);
        QCOMPARE(result.exitCode, 2);
        QVERIFY(!result.err.isEmpty());
        QCOMPARE(log.Count(QStringLiteral("<- tcp")), 0);
    }

    void networkInputRefused()
    {
        // Each run is refused as usage: a MAC of three bytes, a static address containing 300, and
        // a new MAC starting with 01.
        QCOMPARE(Run({"netconfig", "02:4D:58", "--dhcp"}).exitCode, 2);
        QCOMPARE(Run({"netconfig", "02:4D:58:53:00:01", "--static", "300.1.1.1"}).exitCode, 2);
        QCOMPARE(Run({"netconfig", "02:4D:58:53:00:01", "--dhcp", "--new-mac", "01:00:00:00:00:01",
                      "--broadcast", "127.255.255.255"})
                     .exitCode,
                 2);
    }

    void searchAndConfigure()
    {
        // Two simulated matrices, numbered 1 and 2, each with its own address and MAC.
        SimProcess sim({"--count", "2"});
        QVERIFY(sim.Started());
        // Matrix 1 was met before: the search gives it its MAC.
        QCOMPARE(Run({"--tcp", sim.Address(1), "info"}).exitCode, 0);
        const Result found = Run(
            {"search", "--broadcast", "127.255.255.255", "--wait", "1000", "--json", "--trace"});
        QCOMPARE(found.exitCode, 0);
        // --trace writes the UDP query and each answer to standard error, while --json puts the
        // found matrices on standard output.
        QVERIFY2(found.err.contains("udp -> 61 search"), found.err.constData());
        QVERIFY(found.err.contains(("search answer: " + sim.Address(1) + " " +
                                    QString::fromStdString(FormatMac(sim.Mac(1))))
                                       .toUtf8()));
        for (int k = 1; k <= 2; ++k)
            QVERIFY(found.out.contains(("\"ip\":\"" + sim.Address(k) + "\",\"mac\":\"" +
                                        QString::fromStdString(FormatMac(sim.Mac(k))) + "\"")
                                           .toUtf8()));
        // Only matrix 1, reached by address before the search, is listed as tcp:ADDRESS with its
        // MAC; matrix 2, seen only in the search, is not listed.
        const QByteArray remembered = Run({"matrix", "list"}).out;
        QVERIFY2(remembered.contains(("tcp:" + sim.Address(1) + "  " +
                                      QString::fromStdString(FormatMac(sim.Mac(1))) + "\n")
                                         .toUtf8()),
                 remembered.constData());
        QVERIFY(!remembered.contains(("tcp:" + sim.Address(2)).toUtf8()));
        // Without --json, each found matrix is one line: its address, a space, then its MAC.
        const Result listed = Run({"search", "--broadcast", "127.255.255.255", "--wait", "1000"});
        QVERIFY(listed.out.contains(
            (sim.Address(1) + " " + QString::fromStdString(FormatMac(sim.Mac(1))) + "\n")
                .toUtf8()));
        // The MAC goes in with or without its colons.
        const QString mac = QString::fromStdString(FormatMac(sim.Mac(2))).remove(QLatin1Char(':'));
        const QString moved = RandomLoopback();
        // netconfig reaches matrix 2 by broadcast with its MAC, and info at the new address
        // succeeds only if matrix 2 moved there.
        const Result configured =
            Run({"netconfig", mac, "--static", moved, "--broadcast", "127.255.255.255"});
        QCOMPARE(configured.exitCode, 0);
        QCOMPARE(Run({"--tcp", moved, "info"}).exitCode, 0);
    }

    // --trace shows every frame in hex with its meaning, and the link's
    // events; QT_LOGGING_RULES switches the records on as it does Qt's own.
    void traceShowsFramesAndTheirMeaning()
    {
        // The size reply comes first, then output A's.
        SimProcess sim({"--no-udp", "--verbose", "--fault", "corrupt 2"});
        QVERIFY(sim.Started());
        const QStringList routing{"--tcp", sim.Address(), "routing"};
        // --trace goes before the link arguments here, and the command still succeeds.
        const Result traced = Run(QStringList{"--trace"} + routing);
        QCOMPARE(traced.exitCode, 0);
        // Both sides of the conversation read alike.
        const QByteArray query = "A5 5B 02 01 01 00 00 00 00 00 00 00 FC routing query A";
        QVERIFY2(traced.err.contains("tcp -> " + query), traced.err.constData());
        // The log reader is made after the run, and the wait gives late lines time to arrive.
        SimLog log{sim, {}};
        QTRY_VERIFY_WITH_TIMEOUT(log.Count(QStringLiteral("<- tcp ") + query) == 1, kEventBoundMs);
        QVERIFY2(log.Count(QStringLiteral("-> tcp A5 5B 02 01 04 00 04 00 00 00 00 00 F5 reply: "
                                          "output D shows input 4")) == 1,
                 qPrintable(log.text));
        // The wrong checksum on output A's reply does not change the result: A still routes from
        // 1.
        QCOMPARE(traced.out, QByteArray("A 1\nB 2\nC 3\nD 4\n"));
        for (const QByteArray& line : QList<QByteArray>{
                 "matrix.link: ", "tcp -- connected to " + sim.Address().toUtf8() + ":8000",
                 QByteArray("matrix.frames: "),
                 QByteArray("tcp -> A5 5B 02 01 01 00 00 00 00 00 00 00 FC routing query A"),
                 QByteArray("reply: output A shows input 1, checksum wrong (not tested for this "
                            "reply)"),
                 QByteArray("tcp <- A5 5B 02 01 04 00 04 00 00 00 00 00 F5 reply: output D shows "
                            "input 4")})
            QVERIFY2(traced.err.contains(line), traced.err.constData());

        // Without --trace, nothing is written to standard error.
        QCOMPARE(Run(routing).err, QByteArray());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                           QStringLiteral("matrix.frames.debug=true"));
        // The rule turns on only the matrix.frames debug records, so the frames show and
        // matrix.link does not.
        const Result byRules = RunCtl(routing, 30000, environment);
        QVERIFY(byRules.err.contains("routing query D"));
        QVERIFY(!byRules.err.contains("matrix.link"));
    }

    void helpNamesEveryCommand()
    {
        const Result help = Run({"--help"});
        QCOMPARE(help.exitCode, 0);
        for (const char* command :
             {"route", "routing", "status", "edid set", "edid copy", "edid load", "edid status",
              "beep", "factory-reset", "info", "upgrade", "search", "netconfig"})
            QVERIFY2(help.out.contains(command), command);
        // Help for edid set lists the preset names, 1080p-stereo among them.
        QVERIFY(Run({"edid", "set", "--help"}).out.contains("1080p-stereo"));
    }
};

QTEST_GUILESS_MAIN(TestMatrixCtl)
#include "tst_matrixctl.moc"
