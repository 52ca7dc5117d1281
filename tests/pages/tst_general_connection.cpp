/*
 * Exercises the connection side of GeneralPage: the serial/TCP mode radios, rescanning the COM
 * port list, COM connect and disconnect with their failure messages, the time-limited TCP connect,
 * the remembered-matrices menu and a lost serial adapter. Each test builds a fixture whose fake
 * link records opens, connects and sent frames, and whose fake clock fires timers only when
 * advanced. Tests drive the page with real clicks and emitted signals, then check widgets, the
 * shared state and the link's records. Deadlines are pinned by advancing to one millisecond short
 * of a timer, checking, then advancing the last millisecond.
 */
#include "../support/HexFrames.h"
#include "../support/PageFixture.h"
#include "../support/ShellFixture.h"

#include "GeneralPage.h"
#include "LampLabel.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Exact frame expected as the only thing sent right after either link opens; tests compare
// recorded bytes against it.
const QByteArray kIrQuery = Hex("A5 5B 01 0A 00 00 00 00 00 00 00 00 F5");

// Copies entries in index order, so comparing lists also checks their order; an empty combo gives
// an empty list.
QStringList Items(const QComboBox& list)
{
    QStringList items;
    for (int i = 0; i < list.count(); ++i)
        items << list.itemText(i);
    return items;
}

// What the lamp shows at its centre, as drawn now.
bool ShowsGreen(LampLabel& lamp)
{
    // Renders the lamp afresh and samples one pixel, so this checks the painted colour, not a
    // stored flag; green must exceed twice the red, so yellow or grey counts as not green.
    const QColor centre = lamp.grab().toImage().pixelColor(lamp.rect().center());
    return centre.green() > 2 * centre.red();
}

// The page is a member initialised after the PageFixture base, so the context it is built from
// already exists.
struct GeneralFixture : PageFixture {
    GeneralPage page{context};

    // A real mouse click goes through the button's own handling, so a disabled button ignores it
    // and tests can rely on that.
    void Click(QAbstractButton& button) { QTest::mouseClick(&button, Qt::LeftButton); }
    void UseTcp(const QString& ip)
    {
        // The radio must come first: in serial mode the IP list is disabled. setEditText only sets
        // the text and emits no activation.
        Click(page.TcpModeRadio());
        page.MatrixIpList().setEditText(ip);
    }
};

} // namespace

class TestGeneralConnection : public QObject {
    Q_OBJECT
private slots:
    void modeRadiosEnableTheirColumn()
    {
        // A new page starts in serial mode with only the COM column usable.
        GeneralFixture f;
        f.page.show();
        QVERIFY(f.page.ComModeRadio().isChecked());
        QVERIFY(f.page.PortList().isEnabled());
        QVERIFY(f.page.ComButton().isEnabled());
        QVERIFY(!f.page.MatrixIpList().isEnabled());
        QVERIFY(!f.page.TcpButton().isEnabled());

        f.Click(f.page.TcpModeRadio());
        QCOMPARE(f.state.transport, Transport::Tcp);
        QVERIFY(!f.page.PortList().isEnabled());
        QVERIFY(!f.page.ComButton().isEnabled());
        QVERIFY(f.page.MatrixIpList().isEnabled());
        QVERIFY(f.page.TcpButton().isEnabled());

        // Back in serial mode with a COM link up, the port stays locked.
        f.link.ports = {"ttyUSB0"};
        // Fills the port list at once instead of waiting for a change report, so the COM button
        // has a port to open.
        f.page.Engine().ScanComPorts();
        f.Click(f.page.ComModeRadio());
        // Connects on ttyUSB0 before switching to TCP, so returning to serial shows the locked
        // state.
        f.Click(f.page.ComButton());
        f.Click(f.page.TcpModeRadio());
        QVERIFY(f.page.ComLamp().IsLit());
        f.Click(f.page.ComModeRadio());
        QCOMPARE(f.state.transport, Transport::Serial);
        // The port list stays disabled while the COM link is up, yet the COM button stays enabled
        // so Disconnect can still be pressed.
        QVERIFY(!f.page.PortList().isEnabled());
        QVERIFY(f.page.ComButton().isEnabled());
        QVERIFY(!f.page.TcpButton().isEnabled());
    }

    // The list is read again when the system reports a change, a burst of
    // reports being one rescan, and never while nothing changes.
    void portListFollowsPortChanges()
    {
        GeneralFixture f;
        QVERIFY(Items(f.page.PortList()).isEmpty());
        f.link.ports = {"ttyS0", "ttyUSB0"};
        // A minute with no change report leaves the list untouched, so there is no periodic
        // polling.
        f.clock.Advance(60000);
        QVERIFY(Items(f.page.PortList()).isEmpty());
        emit f.link.portsChanged();
        emit f.link.portsChanged();
        // Both reports start a single wait of 100 ms; at 99 ms nothing has been read, at 100 ms
        // exactly one rescan happens.
        f.clock.Advance(99);
        QVERIFY(Items(f.page.PortList()).isEmpty());
        f.clock.Advance(1);
        QCOMPARE(Items(f.page.PortList()), (QStringList{"ttyS0", "ttyUSB0"}));
        // After a rescan with no prior selection, the first entry is chosen.
        QCOMPARE(f.page.PortList().currentText(), QStringLiteral("ttyS0"));

        f.page.PortList().setCurrentIndex(1);
        // The selection follows the port's name, not its index: ttyUSB0 moves from index 1 to
        // index 2 and stays selected.
        f.link.ports = {"/tmp/matrix-tty", "ttyACM0", "ttyUSB0"};
        emit f.link.portsChanged();
        f.clock.Advance(100);
        QCOMPARE(Items(f.page.PortList()), f.link.ports);
        QCOMPARE(f.page.PortList().currentText(), QStringLiteral("ttyUSB0"));

        f.link.ports = {"/tmp/matrix-tty", "ttyACM0"};
        emit f.link.portsChanged();
        f.clock.Advance(100);
        // When the selected port disappears, the first remaining entry is selected.
        QCOMPARE(f.page.PortList().currentText(), QStringLiteral("/tmp/matrix-tty"));
        f.link.ports.clear();
        emit f.link.portsChanged();
        f.clock.Advance(100);
        QCOMPARE(f.page.PortList().count(), 0);
        // Rescanning never opens a port.
        QVERIFY(f.link.openCalls.isEmpty());
    }

    void comConnectAndDisconnect()
    {
        GeneralFixture f;
        f.link.ports = {"ttyS0", "ttyUSB0"};
        f.page.Engine().ScanComPorts();
        // Index 1 picks ttyUSB0, the port the open call must name.
        f.page.PortList().setCurrentIndex(1);
        f.Click(f.page.ComButton());
        QCOMPARE(f.link.openCalls, QStringList{"ttyUSB0"});
        QVERIFY(f.state.comConnected);
        QCOMPARE(f.state.comPortName, QStringLiteral("ttyUSB0"));
        // The connect applies line settings with two stop bits.
        QCOMPARE(f.state.lineSettings.stopBits, 2);
        QCOMPARE(f.page.ComButton().text(), QStringLiteral("Disconnect"));
        QVERIFY(f.page.ComLamp().IsLit());
        QVERIFY(ShowsGreen(f.page.ComLamp()));
        QCOMPARE(QAccessible::queryAccessibleInterface(&f.page.ComLamp())->text(QAccessible::Name),
                 QStringLiteral("COM link: connected"));
        QVERIFY(!f.page.PortList().isEnabled());
        // Opening the port sends exactly one frame, over serial.
        QCOMPARE(f.link.sent.size(), 1);
        QCOMPARE(f.link.sent[0].transport, Transport::Serial);
        QCOMPARE(f.link.sent[0].bytes, kIrQuery);
        // No rescans while connected.
        f.link.ports = {"ttyS0"};
        emit f.link.portsChanged();
        // Two seconds is well past the 100 ms rescan wait, so the unchanged count proves the
        // report was ignored.
        f.clock.Advance(2000);
        QCOMPARE(f.page.PortList().count(), 2);

        f.Click(f.page.ComButton());
        QVERIFY(!f.state.comConnected);
        QVERIFY(!f.link.IsSerialOpen());
        QCOMPARE(f.page.ComButton().text(), QStringLiteral("Connect"));
        QVERIFY(!f.page.ComLamp().IsLit());
        QVERIFY(!ShowsGreen(f.page.ComLamp()));
        QVERIFY(f.page.PortList().isEnabled());
        // One entry means the list was read from the link's current ports when disconnecting.
        QCOMPARE(f.page.PortList().count(), 1); // read again on disconnecting
        QVERIFY(!f.messageShown());
    }

    // With no port listed no open is attempted at all; a busy port is tried exactly once.
    void comConnectFailures_data()
    {
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<QStringList>("busy");
        QTest::addColumn<QStringList>("openCalls");
        QTest::newRow("no port listed") << QStringList{} << QStringList{} << QStringList{};
        QTest::newRow("port refuses to open")
            << QStringList{"ttyUSB0"} << QStringList{"ttyUSB0"} << QStringList{"ttyUSB0"};
    }
    void comConnectFailures()
    {
        QFETCH(QStringList, ports);
        QFETCH(QStringList, busy);
        QFETCH(QStringList, openCalls);
        GeneralFixture f;
        f.link.ports = ports;
        f.link.busyPorts = busy;
        f.page.Engine().ScanComPorts();
        f.Click(f.page.ComButton());
        QCOMPARE(f.link.openCalls, openCalls);
        QVERIFY(f.messageShown());
        QCOMPARE(f.messageText(), QStringLiteral("Open COM failed!"));
        QVERIFY(!f.state.comConnected);
        QCOMPARE(f.page.ComButton().text(), QStringLiteral("Connect"));
        QVERIFY(f.link.sent.isEmpty());
        // The COM failure message stays for 1500 ms and disappears at exactly that point.
        f.clock.Advance(1499);
        QVERIFY(f.messageShown());
        f.clock.Advance(1);
        QVERIFY(!f.messageShown());
    }

    // Next to "Open COM failed!", what the operator can do about it.
    void openFailureComesWithAdvice()
    {
        GeneralFixture f;
        f.link.ports = {"ttyUSB0"};
        f.link.busyPorts = {"ttyUSB0"};
        f.link.openProblem = QStringLiteral("/dev/ttyUSB0 is in use by another program.");
        f.page.Engine().ScanComPorts();
        f.Click(f.page.ComButton());
        QCOMPARE(f.messageText(), QStringLiteral("Open COM failed!"));
        // The advice box is found by object name among the page's children; its text is the link's
        // problem string unchanged.
        auto* advice = f.page.findChild<QMessageBox*>(QStringLiteral("comAdvice"));
        QVERIFY(advice);
        QCOMPARE(advice->text(), f.link.openProblem);
    }

    void tcpConnectWaitsForTheResult_data()
    {
        // Rows at 250 ms and 2900 ms both fall inside the 3 s deadline; -1 means FinishConnect is
        // never called and the deadline decides.
        QTest::addColumn<int>("resultAfterMs"); // -1: never
        QTest::addColumn<bool>("connected");
        QTest::newRow("connected after 250 ms") << 250 << true;
        QTest::newRow("connected after 2.9 s") << 2900 << true;
        QTest::newRow("refused at once") << 1 << false;
        QTest::newRow("no answer within 3 s") << -1 << false;
    }
    void tcpConnectWaitsForTheResult()
    {
        QFETCH(int, resultAfterMs);
        QFETCH(bool, connected);
        GeneralFixture f;
        f.UseTcp(QStringLiteral("127.0.0.9"));
        f.Click(f.page.TcpButton());
        // The press issues one connect to the typed address and stores that address in the state
        // before any result.
        QCOMPARE(f.link.connectCalls, QStringList{"127.0.0.9"});
        QCOMPARE(f.state.matrixIp, QStringLiteral("127.0.0.9"));
        // The link reports its results to the page's engine.
        QCOMPARE(f.link.Receiver(), &f.page.Engine());
        if (resultAfterMs < 0) {
            // At 2999 ms the button still reads Connect and nothing is shown; the last millisecond
            // triggers the failure.
            f.clock.Advance(2999);
            QCOMPARE(f.page.TcpButton().text(), QStringLiteral("Connect"));
            QVERIFY(!f.messageShown());
            f.clock.Advance(1);
        } else {
            f.clock.Advance(resultAfterMs);
            QVERIFY(!f.messageShown());
            f.link.FinishConnect(connected);
        }
        QCOMPARE(f.state.tcpLinkOpen, connected);
        QCOMPARE(f.page.TcpLamp().IsLit(), connected);
        QCOMPARE(f.page.TcpButton().text(),
                 connected ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
        if (connected) {
            QCOMPARE(f.link.sent.size(), 1);
            QCOMPARE(f.link.sent[0].transport, Transport::Tcp);
            QCOMPARE(f.link.sent[0].bytes, kIrQuery);
            QVERIFY(!f.messageShown());
            f.Click(f.page.TcpButton());
            QVERIFY(!f.state.tcpLinkOpen);
            QVERIFY(!f.state.sockConnected);
            QCOMPARE(f.page.TcpButton().text(), QStringLiteral("Connect"));
            QVERIFY(!f.page.TcpLamp().IsLit());
            return;
        }
        QVERIFY(f.link.sent.isEmpty());
        // After a failure or timeout the link is no longer connecting, which is what lets the
        // later press connect again.
        QVERIFY(!f.link.TcpConnecting());
        QCOMPARE(f.messageText(), QStringLiteral("Connect to Matrix failed!"));
        // The TCP failure message lasts 1000 ms, shorter than the 1500 ms COM one.
        f.clock.Advance(999);
        QVERIFY(f.messageShown());
        f.clock.Advance(1);
        QVERIFY(!f.messageShown());
        // A second press connects again.
        f.Click(f.page.TcpButton());
        QCOMPARE(f.link.connectCalls.size(), 2);
    }

    // Each matrix connected is remembered; the page's menu offers them again
    // and names the one connected.
    void matricesConnectedAreOfferedAgain()
    {
        // Deletes the store file so only matrices connected in this test are offered; removed
        // again at the end.
        QFile::remove(MatrixStore::DefaultPath());
        GeneralFixture f;
        f.link.ports = {"ttyS0", "ttyUSB0"};
        f.page.Engine().ScanComPorts();
        f.page.PortList().setCurrentIndex(1);
        // Connecting then disconnecting COM is enough to remember the serial matrix.
        f.Click(f.page.ComButton());
        f.Click(f.page.ComButton());
        f.UseTcp(QStringLiteral("127.0.0.9"));
        f.Click(f.page.TcpButton());
        f.link.FinishConnect(true);
        // Naming succeeds only while a TCP matrix is connected.
        QVERIFY(f.page.NameConnectedMatrix(QStringLiteral("Bar")));

        QAction* remembered = nullptr;
        for (QAction* action : f.page.actions()) {
            if (action->text() == QStringLiteral("Remembered matrices"))
                remembered = action;
        }
        QVERIFY(remembered);
        // The menu is filled when about to show, so the signal is emitted by hand before its
        // entries are read.
        emit remembered->menu()->aboutToShow();
        QStringList offered;
        for (QAction* entry : remembered->menu()->actions())
            offered << entry->text();
        // The port the page lists by name is the device file matrixctl is given.
        QCOMPARE(offered, (QStringList{"serial:/dev/ttyUSB0", "Bar (tcp:127.0.0.9)"}));

        // The name is taken: another matrix may not carry it.
        f.Click(f.page.TcpButton());
        f.UseTcp(QStringLiteral("127.0.0.10"));
        f.Click(f.page.TcpButton());
        f.link.FinishConnect(true);
        // "bar" is refused although "Bar" was the name given, so the name check ignores case.
        QVERIFY(!f.page.NameConnectedMatrix(QStringLiteral("bar")));
        f.Click(f.page.TcpButton());

        // Index 0 is selected first so the trigger visibly moves the selection back to ttyUSB0.
        f.page.PortList().setCurrentIndex(0);
        remembered->menu()->actions().at(0)->trigger();
        // Choosing a serial entry switches the page to serial mode and selects that port.
        QVERIFY(f.page.ComModeRadio().isChecked());
        QCOMPARE(f.page.PortList().currentText(), QStringLiteral("ttyUSB0"));
        remembered->menu()->actions().at(1)->trigger();
        QVERIFY(f.page.TcpModeRadio().isChecked());
        QCOMPARE(f.page.MatrixIpList().currentText(), QStringLiteral("127.0.0.9"));
        QCOMPARE(f.state.matrixIp, QStringLiteral("127.0.0.9"));
        // Choosing connects nothing.
        QVERIFY(!f.state.tcpLinkOpen);
        QFile::remove(MatrixStore::DefaultPath());
    }

    void choosingAnotherMatrixDropsTheTcpLink()
    {
        GeneralFixture f;
        f.UseTcp(QStringLiteral("127.0.0.9"));
        // Two entries are added so activating index 1 chooses a different matrix.
        f.page.MatrixIpList().addItems({"127.0.0.9", "127.0.0.10"});
        f.Click(f.page.TcpButton());
        f.link.FinishConnect(true);
        QVERIFY(f.state.tcpLinkOpen);
        f.page.MatrixIpList().setCurrentIndex(1);
        // setCurrentIndex emits no activated signal, so it is emitted by hand; the link is dropped
        // on activation.
        emit f.page.MatrixIpList().activated(1);
        QCOMPARE(f.state.matrixIp, QStringLiteral("127.0.0.10"));
        QVERIFY(!f.state.tcpLinkOpen);
        QVERIFY(!f.state.sockConnected);
        QCOMPARE(f.page.TcpButton().text(), QStringLiteral("Connect"));
        QVERIFY(!f.page.TcpLamp().IsLit());
    }

    void activationInSerialModeWithoutLink()
    {
        // No port is scanned before entering the page, so the COM list is empty at that moment.
        GeneralFixture f;
        f.link.ports = {"ttyUSB1"};
        f.page.ActivatePage();
        // Entering the page in serial mode with no COM link reports the open failure.
        QCOMPARE(f.messageText(), QStringLiteral("Open COM failed!"));
        // Entering the page reads the port list again.
        QCOMPARE(Items(f.page.PortList()), QStringList{"ttyUSB1"});
    }

    // The adapter pulled: reported once through the main window, the page
    // goes back to Connect with the red lamp, and connecting again works.
    void lostSerialLinkReturnsToDisconnected()
    {
        // The whole main window is used so the loss is handled through it rather than by the page
        // alone.
        ShellFixture f;
        GeneralPage& page = f.window.General();
        f.link.ports = {"ttyUSB0"};
        page.Engine().ScanComPorts();
        QTest::mouseClick(&page.ComButton(), Qt::LeftButton);
        QVERIFY(page.ComLamp().IsLit());
        f.link.LoseSerial();
        QVERIFY(f.state.comConnected); // posted, not yet handled
        // Handles the posted loss notice; only now does the state show the link down.
        DeliverPosted();
        QVERIFY(!f.state.comConnected);
        QCOMPARE(page.ComButton().text(), QStringLiteral("Connect"));
        QVERIFY(!page.ComLamp().IsLit());
        QVERIFY(page.PortList().isEnabled());
        QTest::mouseClick(&page.ComButton(), Qt::LeftButton);
        QVERIFY(f.state.comConnected);
        // The reconnect issues a second open call after the loss.
        QCOMPARE(f.link.openCalls.size(), 2);
    }
};

// Creates the application object and runs each private slot as a test.
QTEST_MAIN(TestGeneralConnection)
#include "tst_general_connection.moc"
