/*
 * Drives the real controller's General page against a simulator process to check the connection
 * lamps, button captions and link state. It covers a serial connect, unplug and reconnect, a TCP
 * connect, and a TCP connect to a closed port. Each test clicks the page's buttons as a user
 * would, then waits, bounded by kEventBoundMs, for the simulator's log or the widgets to show the
 * outcome. The serial test must scan the port list before its pseudo-terminal can be chosen.
 */
#include "../support/EventBound.h"
#include "../support/RealController.h"

#include "LampLabel.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Counted in the simulator's log after each connect: one line per link opened, so 1 after the
// first serial connect and 2 after the reconnect.
const QString kIrQueryLog = QStringLiteral("A5 5B 01 0A 00 00 00 00 00 00 00 00 F5");

} // namespace

class TestConnectionEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void serialConnectUnplugAndReconnect()
    {
        PtySim bench({"--verbose"});
        SimProcess& sim = bench.sim;
        const QString& tty = bench.tty;
        QVERIFY(sim.Started());
        SimLog log{sim, {}};
        RealController controller({tty});
        GeneralPage& page = controller.General();
        // The port list is empty until it is scanned; without the scan, findText would return -1
        // and the next check would fail.
        page.Engine().ScanComPorts();
        QVERIFY(page.PortList().findText(tty) >= 0);
        page.PortList().setCurrentIndex(page.PortList().findText(tty));

        QTest::mouseClick(&page.ComButton(), Qt::LeftButton);
        QVERIFY(page.ComLamp().IsLit());
        QTRY_COMPARE_WITH_TIMEOUT(log.Count("<- pty " + kIrQueryLog), 1, kEventBoundMs);

        // The simulator closes its pseudo-terminal, so the controller has to notice the loss by
        // itself; the lamp is therefore polled rather than checked once.
        QVERIFY(sim.Control("close-pty"));
        QTRY_VERIFY_WITH_TIMEOUT(!page.ComLamp().IsLit(), kEventBoundMs);
        QCOMPARE(page.ComButton().text(), QStringLiteral("Connect"));
        QVERIFY(!controller.link.State().comConnected);

        // The same button connects again, and the second query line shows that a fresh link was
        // opened.
        QTest::mouseClick(&page.ComButton(), Qt::LeftButton);
        QVERIFY(page.ComLamp().IsLit());
        QTRY_COMPARE_WITH_TIMEOUT(log.Count("<- pty " + kIrQueryLog), 2, kEventBoundMs);
    }

    void tcpConnect()
    {
        SimProcess sim({"--no-udp", "--verbose"});
        QVERIFY(sim.Started());
        SimLog log{sim, {}};
        RealController controller({});
        GeneralPage& page = controller.General();
        QTest::mouseClick(&page.TcpModeRadio(), Qt::LeftButton);
        page.MatrixIpList().setEditText(sim.Address());
        QTest::mouseClick(&page.TcpButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(page.TcpLamp().IsLit(), kEventBoundMs);
        QCOMPARE(page.TcpButton().text(), QStringLiteral("Disconnect"));
        QVERIFY(controller.link.State().tcpLinkOpen);
        QTRY_COMPARE_WITH_TIMEOUT(log.Count("<- tcp " + kIrQueryLog), 1, kEventBoundMs);
    }

    void tcpConnectToAClosedPortFailsWithinASecond()
    {
        RealController controller({});
        GeneralPage& page = controller.General();
        QTest::mouseClick(&page.TcpModeRadio(), Qt::LeftButton);
        page.MatrixIpList().setEditText(RandomLoopback()); // nothing listens there
        QElapsedTimer elapsed;
        elapsed.start();
        QTest::mouseClick(&page.TcpButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(controller.window->Popups().Message().isVisible(), kEventBoundMs);
        // The 1000 ms is measured from the click, so a refused connect must be reported promptly
        // and not after a long wait.
        QVERIFY(elapsed.elapsed() < 1000);
        QCOMPARE(controller.window->Popups().Message().LabelText(),
                 QStringLiteral("Connect to Matrix failed!"));
        QVERIFY(!page.TcpLamp().IsLit());
        QCOMPARE(page.TcpButton().text(), QStringLiteral("Connect"));
    }
};

QTEST_MAIN(TestConnectionEndToEnd)
#include "tst_connection_e2e.moc"
