/*
 * Checks ParseProgramOptions against whole argument lists: the defaults, every option set, help
 * and version, three kinds of bad input, and a help text that begins with a usage line naming the
 * program. The table rows compare the exit request, the exit code, the broadcast address, the port
 * list and the screenshot folder, and they also check that output appears exactly when an exit is
 * asked for.
 */
#include "ProgramOptions.h"

#include <QTest>

class TestProgramOptions : public QObject {
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("exitNow");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("broadcast");
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<QString>("screenshots");
        // Without options nothing asks to exit, and every list and string stays empty.
        QTest::newRow("defaults") << QStringList{} << false << 0 << "" << QStringList{}
                                  << QString();
        // --port may be repeated, and the paths keep their order.
        QTest::newRow("all set") << QStringList{"--broadcast",  "127.255.255.255",
                                                "--port",       "/tmp/a",
                                                "--port",       "/dev/ttyUSB0",
                                                "--screenshot", "shots"}
                                 << false << 0 << "127.255.255.255"
                                 << QStringList{"/tmp/a", "/dev/ttyUSB0"} << "shots";
        // Help and version print their text and ask to exit with code 0.
        QTest::newRow("help") << QStringList{"--help"} << true << 0 << "" << QStringList{}
                              << QString();
        QTest::newRow("version") << QStringList{"--version"} << true << 0 << "" << QStringList{}
                                 << QString();
        // Bad input asks to exit with code 2 and leaves every setting at its default; a bare
        // argument counts as bad, and so does a broadcast value that isn't an address.
        QTest::newRow("unknown option")
            << QStringList{"--bogus"} << true << 2 << "" << QStringList{} << QString();
        QTest::newRow("stray argument")
            << QStringList{"127.0.0.1"} << true << 2 << "" << QStringList{} << QString();
        QTest::newRow("broadcast not an address") << QStringList{"--broadcast", "everyone"} << true
                                                  << 2 << "" << QStringList{} << QString();
    }
    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, exitNow);
        QFETCH(int, exitCode);
        QFETCH(QString, broadcast);
        QFETCH(QStringList, ports);
        QFETCH(QString, screenshots);
        // The program name goes first as argv[0], as it does on a real command line, so only the
        // rows' arguments are parsed as options.
        const ParsedOptions parsed =
            ParseProgramOptions(QStringList{QStringLiteral("matrix-controller")} + arguments);
        QCOMPARE(parsed.exitNow, exitNow);
        QCOMPARE(parsed.exitCode, exitCode);
        // Output is present exactly when the parse asks to exit, so help, version and errors
        // always have text to print and a normal run prints nothing.
        QCOMPARE(parsed.exitNow, !parsed.output.isEmpty());
        QCOMPARE(parsed.options.settings.broadcastAddress, broadcast);
        QCOMPARE(parsed.options.settings.portPaths, ports);
        QCOMPARE(parsed.options.screenshotDir, screenshots);
    }

    void helpNamesTheProgram()
    {
        // The application name is set before parsing; the usage line is expected to carry it, and
        // QVERIFY2 prints the whole output if it doesn't.
        QCoreApplication::setApplicationName(QStringLiteral("matrix-controller"));
        const ParsedOptions parsed =
            ParseProgramOptions({QStringLiteral("matrix-controller"), QStringLiteral("--help")});
        QVERIFY2(parsed.output.startsWith(QStringLiteral("Usage: matrix-controller [options]")),
                 qPrintable(parsed.output));
    }
};

QTEST_GUILESS_MAIN(TestProgramOptions)
#include "tst_program_options.moc"
