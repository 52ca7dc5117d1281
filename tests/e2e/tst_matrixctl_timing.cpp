#include "../support/EventBound.h"
#include "../support/HexFrames.h"
#include "../support/SimProcess.h"
#include "CtlProcess.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

// matrixctl when replies are lost or late: these wait out real resends and
// time-outs, so they run beside the other matrixctl cases.
class TestMatrixCtlTiming : public QObject {
    Q_OBJECT
private slots:
    // A slice of the fault matrix, end to end: matrixctl against the
    // simulator over TCP and a pseudo-terminal, each fault ending as it must.
    void faultSlice_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        for (bool serial : {false, true}) {
            const char* link = serial ? "pseudo-terminal" : "TCP";
            QTest::addRow("%s, first reply lost", link)
                << serial << "drop 02 03 1" << QStringList{"route", "A", "3"} << 0
                << QByteArray("A 3\n");
            QTest::addRow("%s, no reply", link)
                << serial << "drop 02 03 2" << QStringList{"route", "A", "4"} << 1 << QByteArray();
            QTest::addRow("%s, replies split", link)
                << serial << "split 4" << QStringList{"routing"} << 0
                << QByteArray("A 1\nB 2\nC 3\nD 4\n");
            QTest::addRow("%s, replies merged", link)
                << serial << "merge 1" << QStringList{"routing"} << 0
                << QByteArray("A 1\nB 2\nC 3\nD 4\n");
            QTest::addRow("%s, checksum wrong", link)
                << serial << "corrupt 1" << QStringList{"route", "B", "1"} << 0
                << QByteArray("B 1\n");
            QTest::addRow("%s, refused", link)
                << serial << "copy-refused on" << QStringList{"edid", "copy", "B", "3"} << 1
                << QByteArray();
        }
    }
    void faultSlice()
    {
        QFETCH(bool, serial);
        QFETCH(QString, fault);
        QFETCH(QStringList, command);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        PtySim bench({"--fault", fault});
        SimProcess& sim = bench.sim;
        QVERIFY(sim.Started());
        const QStringList link = bench.CtlLink(serial);
        const CtlResult result = RunCtl(link + command);
        QCOMPARE(result.exitCode, exitCode);
        QCOMPARE(result.out, out);
        if (exitCode != 0)
            QVERIFY2(result.err.startsWith("matrixctl: ") && result.err.count('\n') == 1,
                     result.err.constData());
    }

    // On an 8x8 over the serial link every output's switch reply is judged
    // by its checksum: a corrupt one for output F is sent again, and the
    // second answer ends the switch.
    void everyOutputsSwitchReplyIsChecked()
    {
        PtySim bench({"--size", "8x8", "--verbose"});
        SimProcess& sim = bench.sim;
        QVERIFY(sim.Started());
        const QStringList link = bench.CtlLink(true);
        QCOMPARE(RunCtl(link + QStringList{"info"}).exitCode, 0);
        QVERIFY(sim.Control("corrupt 1"));
        const CtlResult result = RunCtl(link + QStringList{"route", "F", "1"});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, QByteArray("F 1\n"));
        SimLog log{sim, {}};
        QTRY_VERIFY2_WITH_TIMEOUT(log.Count(QStringLiteral("route F <- 1")) >= 2,
                                  qPrintable(log.text), kEventBoundMs);
        QCOMPARE(log.Count(QStringLiteral("route F <- 1")), 2);
    }

    // What a failure says, in one lower-case line.
    void failuresSayWhy()
    {
        SimProcess sim({"--no-udp"});
        QVERIFY(sim.Started());
        const QStringList link{"--tcp", sim.Address()};
        QVERIFY(sim.Control("drop 02 03 2"));
        QCOMPARE(RunCtl(link + QStringList{"route", "A", "4"}).err,
                 "matrixctl: no reply from " + sim.Address().toUtf8() + ":8000 after 2 tries\n");
        // A read asked once names what went unanswered.
        QVERIFY(sim.Control("drop 01 0C 1"));
        const CtlResult unanswered = RunCtl(link + QStringList{"edid", "status"});
        QCOMPARE(unanswered.exitCode, 1);
        QCOMPARE(unanswered.err, "matrixctl: no reply from " + sim.Address().toUtf8() +
                                     ":8000 to the EDID status question of input 1\n");
        QVERIFY(sim.Control("copy-refused on"));
        QCOMPARE(RunCtl(link + QStringList{"edid", "copy", "B", "3"}).err,
                 QByteArray("matrixctl: the matrix refused the copy\n"));
    }

    // The matrix, played here, answers output A's query only once it was
    // sent again, and then twice: the second answer is late and must not
    // move the read on again. The routing is still read once.
    void lateReplyReadsTheRoutingOnce()
    {
        QTcpServer matrix;
        const QString address = RandomLoopback();
        QVERIFY(matrix.listen(QHostAddress(address), 8000));
        QProcess ctl;
        QSignalSpy finished(&ctl, &QProcess::finished);
        ctl.start(QStringLiteral(MATRIXCTL_PATH), {"--tcp", address, "routing"});
        QVERIFY(matrix.waitForNewConnection(5000));
        QTcpSocket* peer = matrix.nextPendingConnection();
        QByteArray received;
        int queriesForA = 0;
        connect(peer, &QTcpSocket::readyRead, this, [&] {
            received += peer->readAll();
            for (; received.size() >= 13; received.remove(0, 13)) {
                // The size is asked first: a 4x4.
                if (received[2] == 1) {
                    peer->write(ReplyFrame({1, 2, 4, 0, 4}));
                    continue;
                }
                const int output = received[4];
                if (output == 1 && ++queriesForA == 1)
                    continue;
                peer->write(ReplyFrame({2, 1, output, 0, output}));
                if (output == 1)
                    peer->write(ReplyFrame({2, 1, 1, 0, 4}));
            }
        });
        QVERIFY(finished.wait(kEventBoundMs));
        QCOMPARE(ctl.exitCode(), 0);
        QCOMPARE(ctl.readAllStandardOutput(), QByteArray("A 1\nB 2\nC 3\nD 4\n"));
        QCOMPARE(queriesForA, 2);
    }

    // A matrix that goes to standby while it is asked: exit 4, whatever the
    // command, and nothing on standard output.
    void standbyIsExitFour_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::newRow("route") << QStringList{"route", "B", "2"};
        QTest::newRow("routing") << QStringList{"routing"};
        QTest::newRow("edid set") << QStringList{"edid", "set", "1", "default"};
        QTest::newRow("info") << QStringList{"info"};
        QTest::newRow("status") << QStringList{"status"};
    }
    void standbyIsExitFour()
    {
        QFETCH(QStringList, command);
        QTcpServer matrix;
        const QString address = RandomLoopback();
        QVERIFY(matrix.listen(QHostAddress(address), 8000));
        connect(&matrix, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* peer = matrix.nextPendingConnection();
            connect(peer, &QTcpSocket::readyRead, peer, [peer] {
                peer->readAll();
                peer->write(ReplyFrame({0x88, 0x88}));
            });
        });
        QProcess ctl;
        QSignalSpy finished(&ctl, &QProcess::finished);
        ctl.start(QStringLiteral(MATRIXCTL_PATH), QStringList{"--tcp", address} + command);
        QVERIFY(finished.wait(kEventBoundMs));
        QCOMPARE(ctl.exitCode(), 4);
        QVERIFY(ctl.readAllStandardOutput().isEmpty());
        QCOMPARE(ctl.readAllStandardError(),
                 "matrixctl: the matrix at " + address.toUtf8() + ":8000 is in standby\n");
    }
};

QTEST_GUILESS_MAIN(TestMatrixCtlTiming)
#include "tst_matrixctl_timing.moc"
