#include "../support/HexFrames.h"
#include "../support/SimProcess.h"
#include "CtlProcess.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

// matrixctl when replies are lost or late: these wait out real resends and
// time-outs, so they run beside the other matrixctl cases.
class TestMatrixCtlTiming : public QObject {
    Q_OBJECT
private slots:
    // A lost reply is made good by the resend; a reply that never comes is
    // exit 1 with the reason.
    void lostReplies()
    {
        SimProcess sim({"--no-udp"});
        QVERIFY(sim.Started());
        const QStringList link{"--tcp", sim.Address()};
        QVERIFY(sim.Control("drop 02 03 1"));
        const CtlResult resent = RunCtl(link + QStringList{"route", "A", "3"});
        QCOMPARE(resent.exitCode, 0);
        QCOMPARE(resent.out, QByteArray("A 3\n"));
        QVERIFY(sim.Control("drop 02 03 2"));
        const CtlResult lost = RunCtl(link + QStringList{"route", "A", "4"});
        QCOMPARE(lost.exitCode, 1);
        QVERIFY2(
            lost.err.contains("no reply from " + sim.Address().toUtf8() + ":8000 after 2 tries"),
            lost.err.constData());
        // A refusal is exit 1, said in one lower-case line.
        QVERIFY(sim.Control("copy-refused on"));
        const CtlResult refused = RunCtl(link + QStringList{"edid", "copy", "B", "3"});
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(refused.err, QByteArray("matrixctl: the matrix refused the copy\n"));
        QVERIFY(refused.out.isEmpty());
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
                const int output = received[4];
                if (output == 1 && ++queriesForA == 1)
                    continue;
                peer->write(ReplyFrame({2, 1, output, 0, output}));
                if (output == 1)
                    peer->write(ReplyFrame({2, 1, 1, 0, 4}));
            }
        });
        QVERIFY(finished.wait(20000));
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
        QVERIFY(finished.wait(20000));
        QCOMPARE(ctl.exitCode(), 4);
        QVERIFY(ctl.readAllStandardOutput().isEmpty());
        QCOMPARE(ctl.readAllStandardError(),
                 "matrixctl: the matrix at " + address.toUtf8() + ":8000 is in standby\n");
    }
};

QTEST_GUILESS_MAIN(TestMatrixCtlTiming)
#include "tst_matrixctl_timing.moc"
