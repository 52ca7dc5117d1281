/*
 * Tests MainWindow through ShellFixture, which supplies a fake link (f.link), a clock the test
 * moves (f.clock), the popups and the shared connection state. The tests move time with
 * f.clock.Advance and deliver posted events with DeliverPosted, so timers and queued handlers run
 * exactly where each test says. Their subjects are the window chrome, tab switching and its
 * refusals, page activation 150 ms after a switch, TCP reconnects, popups with their reasons
 * beside them, and the configuration dialog's sequence of texts. EngineAccess sets engine flags
 * directly to reach a given state.
 */
#include "../support/HexFrames.h"
#include "../support/ShellFixture.h"
#include "EngineAccess.h"

#include "AboutBox.h"
#include "EdidPage.h"
#include "GeneralPage.h"
#include "MatrixPage.h"
#include "SkinButton.h"
#include "TabLabel.h"
#include "UpgradePage.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Registering PageId lets it serve as a QFETCH column.
Q_DECLARE_METATYPE(PageId)

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    // At start General is the selected tab and the shown page, and Matrix is hidden; no tab's
    // TabButton is visible.
    void chrome()
    {
        ShellFixture f;
        QVERIFY(f.window.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(f.window.TitleStrip().text(), QStringLiteral("Varnholt"));
        QCOMPARE(f.window.CloseButton().toolTip(), QStringLiteral("Close"));
        QCOMPARE(f.window.MinimizeButton().toolTip(), QStringLiteral("Minimize"));
        const QStringList names{"General", "EDID", "Matrix", "FW Upgrade"};
        const QList<PageId> pages{PageId::General, PageId::Edid, PageId::Matrix, PageId::Upgrade};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(f.window.Tab(pages[i]).text(), names[i]);
            QCOMPARE(f.window.Tab(pages[i]).cursor().shape(), Qt::PointingHandCursor);
            QCOMPARE(f.window.Tab(pages[i]).IsSelected(), i == 0);
            QVERIFY(!f.window.TabButton(pages[i]).isVisible());
        }
        QVERIFY(!f.window.General().isHidden());
        QVERIFY(f.window.Matrix().isHidden());
    }

    // Each later page takes General's geometry and comes before windowBorder among the window's
    // children, so the border is stacked above it.
    void pagesOpenedLaterFillThePageAreaUnderTheBorder()
    {
        ShellFixture f;
        f.window.show();
        QWidget* border = f.window.findChild<QWidget*>(QStringLiteral("windowBorder"));
        QVERIFY(border);
        for (PageId page : {PageId::Edid, PageId::Matrix, PageId::Upgrade}) {
            f.window.SelectTab(page);
            LinkPage& shown = f.window.Page(page);
            QVERIFY(shown.isVisible());
            QVERIFY(f.window.General().isHidden());
            QCOMPARE(shown.geometry(), f.window.General().geometry());
            const QObjectList stack = f.window.children();
            QVERIFY(stack.indexOf(&shown) < stack.indexOf(border));
        }
    }

    void portsAreReadOnlyOnceTheWindowIsPainted()
    {
        ShellFixture f;
        f.link.ports = {"ttyUSB0", "ttyUSB1"};
        // Before the window is shown, delivering posted events fills no ports; the list is read
        // only once the window is exposed and repainted.
        DeliverPosted();
        QCOMPARE(f.window.General().PortList().count(), 0);
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.window.repaint();
        DeliverPosted();
        QComboBox& list = f.window.General().PortList();
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.itemText(0), QStringLiteral("ttyUSB0"));
    }

    void tabPressRefusedWhileBusyOrUpgrading_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("upgrading");
        QTest::newRow("routing busy") << true << false;
        QTest::newRow("upgrading") << false << true;
    }
    // While busy or upgrading, a press on a tab leaves General selected and taking TCP bytes; no
    // message after 1000 ms shows that no activation was scheduled. Once both flags clear, the
    // same press switches, and General stops taking TCP bytes.
    void tabPressRefusedWhileBusyOrUpgrading()
    {
        QFETCH(bool, busy);
        QFETCH(bool, upgrading);
        ShellFixture f;
        EngineAccess::Routing(f.window.Matrix().Engine()).busy = busy;
        EngineAccess::Firmware(f.window.Upgrade().Engine()).upgrading = upgrading;
        QTest::mousePress(&f.window.Tab(PageId::Edid), Qt::LeftButton);
        QCOMPARE(f.window.SelectedTab(), PageId::General);
        QVERIFY(f.window.General().Engine().TakesTcpBytes());
        QVERIFY(f.window.Edid().isHidden());
        f.clock.Advance(1000);
        QVERIFY(!f.messageShown()); // no activation of the refused page

        EngineAccess::Routing(f.window.Matrix().Engine()).busy = false;
        EngineAccess::Firmware(f.window.Upgrade().Engine()).upgrading = false;
        QTest::mousePress(&f.window.Tab(PageId::Edid), Qt::LeftButton);
        QCOMPARE(f.window.SelectedTab(), PageId::Edid);
        QVERIFY(!f.window.General().Engine().TakesTcpBytes());
        QVERIFY(f.window.Tab(PageId::Edid).IsSelected());
        QVERIFY(!f.window.Tab(PageId::General).IsSelected());
        QVERIFY(!f.window.Edid().isHidden());
        QVERIFY(f.window.General().isHidden());
    }

    // With TCP chosen and no link, the message appears at once and stays exactly 1500 ms (still
    // there at 1499, gone at 1500); no connect is tried and Matrix never enables receiving.
    void tcpWithoutLinkShowsMessageAndNeverActivates()
    {
        ShellFixture f;
        f.link.SelectTransport(Transport::Tcp);
        f.window.SelectTab(PageId::Matrix);
        QVERIFY(!f.window.Matrix().isHidden());
        QVERIFY(f.messageShown());
        QVERIFY(f.popups().MessageShown());
        QCOMPARE(f.messageText(), QStringLiteral("Connect to Matrix failed!"));
        f.clock.Advance(1499);
        QVERIFY(f.messageShown());
        f.clock.Advance(1);
        QVERIFY(!f.messageShown());
        QVERIFY(!f.popups().MessageShown());
        f.clock.Advance(10000);
        QVERIFY(!f.messageShown());
        QVERIFY(!f.window.Matrix().Engine().MatrixRxEnabled());
        QVERIFY(f.link.connectCalls.isEmpty());
    }

    // The serial activation runs at 150 ms after the switch, not at 149, and the link already
    // routes to the Edid engine by then.
    void serialActivationRuns150msAfterTheSwitch()
    {
        ShellFixture f;
        f.window.SelectTab(PageId::Edid);
        f.clock.Advance(149);
        QVERIFY(!f.messageShown());
        f.clock.Advance(1);
        QVERIFY(f.messageShown());
        QCOMPARE(f.messageText(), QStringLiteral("Open COM failed!"));
        QCOMPARE(f.link.Receiver(), &f.window.Edid().Engine());
        f.clock.Advance(1500);
        QVERIFY(!f.messageShown());
    }

    // A switch 100 ms in, before the 150 ms activation, cancels Matrix's activation.
    void switchingAwayCancelsThePendingActivation()
    {
        ShellFixture f;
        f.ConnectTcp();
        f.window.SelectTab(PageId::Matrix);
        f.clock.Advance(100);
        f.window.SelectTab(PageId::Edid);
        f.clock.Advance(1000);
        QVERIFY(!f.window.Matrix().Engine().MatrixRxEnabled());
    }

    // A live TCP link is kept: the receiver changes at once, no connect is made, and receiving
    // starts only at 150 ms.
    void tcpSwitchKeepsALiveConnection()
    {
        ShellFixture f;
        f.ConnectTcp();
        f.window.SelectTab(PageId::Matrix);
        QVERIFY(f.link.connectCalls.isEmpty());
        QCOMPARE(f.link.Receiver(), &f.window.Matrix().Engine());
        QVERIFY(!f.window.Matrix().Engine().MatrixRxEnabled());
        f.clock.Advance(150);
        QVERIFY(f.window.Matrix().Engine().MatrixRxEnabled());
        QVERIFY(!f.messageShown());
    }

    // Back from another window, the Matrix page reads the routing again: it
    // may have changed meanwhile. Another page shown, nothing is sent.
    void becomingActiveReadsTheRoutingAgain()
    {
        ShellFixture f;
        f.ConnectTcp();
        f.window.show();
        f.window.activateWindow();
        QCoreApplication::processEvents();
        if (!f.window.isActiveWindow())
            QSKIP("this platform plug-in does not activate windows");
        f.window.SelectTab(PageId::Matrix);
        f.clock.Advance(150);
        // The routing query the Matrix activation sends; the four replies answer it for outputs 1
        // to 4.
        const QByteArray queryA = Hex("A5 5B 02 01 01 00 00 00 00 00 00 00 FC");
        QCOMPARE(f.link.sent.value(0).bytes, queryA);
        for (int output = 1; output <= 4; ++output)
            f.link.FeedTcp(ReplyFrame({2, 1, output, 0, output}));
        f.link.sent.clear();

        // An ActivationChange sent straight to the window stands in for coming back from another
        // window, and it must send exactly one query.
        QEvent change(QEvent::ActivationChange);
        QCoreApplication::sendEvent(&f.window, &change);
        QCOMPARE(f.link.sent.size(), 1);
        QCOMPARE(f.link.sent.value(0).bytes, queryA);
        for (int output = 1; output <= 4; ++output)
            f.link.FeedTcp(ReplyFrame({2, 1, output, 0, output}));

        f.link.sent.clear();
        // With General shown, the same event sends nothing.
        f.window.SelectTab(PageId::General);
        f.clock.Advance(150);
        f.link.sent.clear();
        QCoreApplication::sendEvent(&f.window, &change);
        QVERIFY(f.link.sent.isEmpty());
    }

    // After the matrix dropped the connection, any tab press connects again
    // and the activation waits for that connection's outcome.
    void tcpSwitchReconnectsADroppedConnection_data()
    {
        QTest::addColumn<int>("resultAfterMs"); // -1: never
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("messageAfterMs"); // -1: no message
        QTest::newRow("connects after the activation") << 400 << true << -1;
        QTest::newRow("connects before the activation") << 100 << true << -1;
        QTest::newRow("refused after the activation") << 700 << false << 700;
        // The link's one connect deadline, 3 s after the tab press connected.
        QTest::newRow("no answer within 3 s") << -1 << false << 3000;
    }
    void tcpSwitchReconnectsADroppedConnection()
    {
        QFETCH(int, resultAfterMs);
        QFETCH(bool, connected);
        QFETCH(int, messageAfterMs);
        ShellFixture f;
        f.ConnectTcp(QStringLiteral("127.0.0.9"));
        f.link.DropConnection();
        f.window.SelectTab(PageId::Matrix);
        QCOMPARE(f.link.connectCalls, QStringList{"127.0.0.9"});
        // Time moves 1 ms at a time up to 4000 ms, so the message is checked at every millisecond:
        // absent before messageAfterMs and present from that moment. For "refused after the
        // activation", FinishConnect(false) at 700 ms shows the message at 700.
        for (int ms = 1; ms <= 4000; ++ms) {
            f.clock.Advance(1);
            if (ms == resultAfterMs)
                f.link.FinishConnect(connected);
            if (messageAfterMs < 0 || ms < messageAfterMs)
                QVERIFY2(!f.messageShown(), qPrintable(QString::number(ms)));
            else if (ms == messageAfterMs)
                QCOMPARE(f.messageText(), QStringLiteral("Connect to Matrix failed!"));
        }
        QCOMPARE(f.window.Matrix().Engine().MatrixRxEnabled(), connected);
        if (!connected)
            return;
        // Pressing the tab of the page shown connects again as well (once the
        // refresh this activation started, unanswered here, is out of the way).
        EngineAccess::Routing(f.window.Matrix().Engine()).busy = false;
        f.link.DropConnection();
        f.window.SelectTab(PageId::Matrix);
        // Pressing the tab of the page already shown connects again, and the second address
        // attempt is recorded.
        QCOMPARE(f.link.connectCalls.size(), 2);
    }

    void showPageResetsThePageFlags_data()
    {
        QTest::addColumn<PageId>("page");
        QTest::newRow("General") << PageId::General;
        QTest::newRow("EDID") << PageId::Edid;
        QTest::newRow("Matrix") << PageId::Matrix;
        QTest::newRow("FW Upgrade") << PageId::Upgrade;
    }
    // The flags are set so that ShowPage must change at least one of them for every page.
    // Afterwards General's flags hold only for General and Edid's reply mask only for Edid, while
    // Matrix receiving is always off until activation. upgradeMode and refreshSent stay set except
    // for the Upgrade page, and upgradeRepliesIgnored always ends true.
    void showPageResetsThePageFlags()
    {
        QFETCH(PageId, page);
        ShellFixture f;
        auto& general = f.window.General().Engine();
        auto& edid = f.window.Edid().Engine();
        auto& matrix = f.window.Matrix().Engine();
        auto& upgrade = EngineAccess::Firmware(f.window.Upgrade().Engine());
        EngineAccess::StatusRepliesBlocked(general) = EngineAccess::ReopenComOnStatus(general) =
            false;
        EngineAccess::Edid(edid).replyMask = false;
        EngineAccess::MatrixRx(matrix) = true;
        upgrade.upgradeMode = upgrade.refreshSent = true;
        upgrade.upgradeRepliesIgnored = false;
        f.window.ShowPage(page);
        QCOMPARE(general.TakesTcpBytes(), page == PageId::General);
        QCOMPARE(general.StatusRepliesBlocked(), page == PageId::General);
        QCOMPARE(general.ReopenComOnStatus(), page == PageId::General);
        QCOMPARE(edid.Edid().replyMask, page == PageId::Edid);
        QVERIFY(!matrix.MatrixRxEnabled());
        QCOMPARE(upgrade.upgradeMode, page != PageId::Upgrade);
        QCOMPARE(upgrade.refreshSent, page != PageId::Upgrade);
        QVERIFY(upgrade.upgradeRepliesIgnored);
    }

    void tabLockIsPostedAndLeavesLabelPressesAlone()
    {
        ShellFixture f;
        // The tab lock arrives through a posted event, so the buttons change only after
        // DeliverPosted.
        emit f.window.Matrix().tabLockChanged(true);
        QVERIFY(f.window.TabButton(PageId::Edid).isEnabled());
        DeliverPosted();
        for (PageId page : {PageId::General, PageId::Edid, PageId::Matrix, PageId::Upgrade})
            QVERIFY(!f.window.TabButton(page).isEnabled());
        // With every TabButton disabled, a press on the tab label still switches pages.
        QTest::mousePress(&f.window.Tab(PageId::Edid), Qt::LeftButton);
        QCOMPARE(f.window.SelectedTab(), PageId::Edid);

        emit f.window.Matrix().tabLockChanged(false);
        QVERIFY(!f.window.TabButton(PageId::Edid).isEnabled());
        DeliverPosted();
        QVERIFY(f.window.TabButton(PageId::Edid).isEnabled());
    }

    void serialFailureDropsTheComConnectionAfterTheCurrentHandler()
    {
        ShellFixture f;
        f.link.ports = {"ttyUSB0"};
        f.window.General().Engine().ScanComPorts();
        QTest::mouseClick(&f.window.General().ComButton(), Qt::LeftButton);
        QVERIFY(f.state.comConnected);
        // Losing the serial port clears comConnected only after posted events, not inside
        // LoseSerial's own handler.
        f.link.LoseSerial();
        QVERIFY(f.state.comConnected);
        DeliverPosted();
        QVERIFY(!f.state.comConnected);
    }

    // A write the port or socket refuses loses the link as an unplug does:
    // the request ends at once instead of after its resend and time-out.
    void refusedWriteLosesTheLinkAtOnce_data() { AddTransports(); }
    void refusedWriteLosesTheLinkAtOnce()
    {
        // The transport comes from the rows AddTransports makes; each connects its own way before
        // the failing write.
        QFETCH(Transport, transport);
        ShellFixture f;
        GeneralPage& general = f.window.General();
        if (transport == Transport::Serial) {
            f.link.ports = {"ttyUSB0"};
            general.Engine().ScanComPorts();
            QTest::mouseClick(&general.ComButton(), Qt::LeftButton);
        } else {
            QTest::mouseClick(&general.TcpModeRadio(), Qt::LeftButton);
            general.MatrixIpList().setEditText(QStringLiteral("127.0.0.9"));
            QTest::mouseClick(&general.TcpButton(), Qt::LeftButton);
            f.link.FinishConnect(true);
        }
        f.link.sent.clear();
        f.link.writesFail = true;
        f.window.SelectTab(PageId::Matrix);
        // The activation at 150 ms sends the routing query, which writesFail makes the link
        // refuse.
        f.clock.Advance(150); // the routing query goes out, and fails
        DeliverPosted();
        QVERIFY(f.messageShown());
        QCOMPARE(f.messageText(), QStringLiteral("Time out!"));
        // The reason names the port or host that was lost.
        QCOMPARE(f.window.ReasonShown(),
                 transport == Transport::Serial
                     ? QStringLiteral("Link lost (ttyUSB0): Input/output error")
                     : QStringLiteral("Link lost (127.0.0.9): Input/output error"));
        QVERIFY(!f.state.comConnected);
        QVERIFY(!f.state.tcpLinkOpen);
        QVERIFY(!f.state.sockConnected);
        QAbstractButton& connectButton =
            transport == Transport::Serial ? general.ComButton() : general.TcpButton();
        QCOMPARE(connectButton.text(), QStringLiteral("Connect"));
        // After the 1500 ms message, the routing is no longer busy and tabs are enabled again.
        f.clock.Advance(1500);
        DeliverPosted();
        QVERIFY(!f.window.Matrix().Engine().Routing().busy);
        QVERIFY(f.window.TabButton(PageId::General).isEnabled());
        // Nothing is resent on the lost link, and no second message comes.
        f.link.writesFail = false;
        // With writes working again, 20 s bring no resend and no second message.
        f.clock.Advance(20000);
        QVERIFY(f.link.sent.isEmpty());
        QVERIFY(!f.messageShown());
    }

    void namedPortNotPresentIsSaidAndListedWhenItAppears()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ttyMATRIX"));
        ProgramSettings settings;
        settings.portPaths = {path};
        ShellFixture f(settings);
        // A configured port path that is absent at start is named in the reason, and the ports
        // present are still scanned and chosen.
        QCOMPARE(
            f.window.ReasonShown(),
            QStringLiteral("The port %1 is not present; it is listed when it appears.").arg(path));
        f.link.ports = {"ttyUSB0"};
        f.window.General().Engine().ScanComPorts();
        QCOMPARE(f.window.General().PortList().currentText(), QStringLiteral("ttyUSB0"));
        f.link.ports = {path, "ttyUSB0"};
        emit f.link.portsChanged();
        // After portsChanged the rescan waits kRescanDelayMs, and the path that appeared is then
        // listed first.
        f.clock.Advance(DeviceEngine::kRescanDelayMs);
        QCOMPARE(f.window.General().PortList().itemText(0), path);
    }

    void failureReasonGoesBesideThePopup_data()
    {
        QTest::addColumn<Transport>("transport");
        QTest::addColumn<bool>("connected");
        // An empty reply means the matrix sends nothing.
        QTest::addColumn<QByteArray>("reply"); // what the matrix sends, if anything
        QTest::addColumn<QString>("popup");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no answer") << Transport::Tcp << true << QByteArray() << "Time out!"
                                   << "No answer from the matrix to the switch of output C, "
                                      "sent again and waited for.";
        QTest::newRow("TCP not connected")
            << Transport::Tcp << false << QByteArray() << "Connect to Matrix failed!"
            << "Not connected over TCP: press Connect on the General page.";
        QTest::newRow("no COM port")
            << Transport::Serial << false << QByteArray() << "Open COM failed!"
            << "No COM port is connected: choose one on the General page and press Connect.";
        QTest::newRow("standby") << Transport::Serial << true << ReplyFrame({0x88, 0x88})
                                 << "Matrix is in standby mode!"
                                 << "The matrix is in standby: switch it on, then try again.";
    }
    void failureReasonGoesBesideThePopup()
    {
        QFETCH(Transport, transport);
        QFETCH(bool, connected);
        QFETCH(QByteArray, reply);
        QFETCH(QString, popup);
        QFETCH(QString, reason);
        ShellFixture f;
        f.link.SelectTransport(transport);
        if (connected && transport == Transport::Tcp)
            f.ConnectTcp();
        if (connected && transport == Transport::Serial)
            f.link.ConnectAsOperator(transport, QStringLiteral("ttyUSB0"));
        RoutingEngine& matrix = f.window.Matrix().Engine();
        f.link.SetReceiver(&matrix);
        // Selecting an input starts a switch whose outcome gives the popup and the reason checked
        // below.
        matrix.SelectInput(3, 2);
        if (!reply.isEmpty())
            f.link.FeedSerial(reply);
        else if (connected)
            f.clock.Advance(RoutingEngine::kSwitchFirstMs + RoutingEngine::kSwitchFinalMs);
        QCOMPARE(f.messageText(), popup);
        QCOMPARE(f.window.ReasonShown(), reason);
    }

    // After configurationSent, the dialog appears only once posted events run, showing
    // "Configuring . . .". After acceptance, "completed" shows for 2000 ms, then "Searching", and
    // the search is requested 500 ms later. "Search Matrix IP failed!" follows 5000 ms after that
    // request, and the dialog hides 500 ms later.
    void searchAfterConfigurationFindsNothing()
    {
        ShellFixture f;
        auto& config = f.popups().Config();
        QSignalSpy search(&f.window, &MainWindow::searchMatrixRequested);
        NetworkEngine& network = f.window.General().Engine().Network();
        emit network.configurationSent();
        QVERIFY(!config.isVisible()); // posted
        DeliverPosted();
        QVERIFY(config.isVisible());
        QCOMPARE(config.LabelText(), QStringLiteral("Configuring . . ."));
        f.clock.Advance(3000);
        emit network.configurationAccepted();
        DeliverPosted();
        QVERIFY(f.popupState.configOk);
        QCOMPARE(config.LabelText(),
                 QStringLiteral("Matrix configuration completed successfully!"));
        f.clock.Advance(1999);
        QCOMPARE(config.LabelText(),
                 QStringLiteral("Matrix configuration completed successfully!"));
        f.clock.Advance(1);
        QCOMPARE(config.LabelText(), QStringLiteral("Searching Matrix IP . . ."));
        f.clock.Advance(499);
        QCOMPARE(search.count(), 0);
        f.clock.Advance(1);
        QCOMPARE(search.count(), 1);
        f.clock.Advance(4999);
        QCOMPARE(config.LabelText(), QStringLiteral("Searching Matrix IP . . ."));
        f.clock.Advance(1);
        QCOMPARE(config.LabelText(), QStringLiteral("Search Matrix IP failed!"));
        f.clock.Advance(499);
        QVERIFY(config.isVisible());
        f.clock.Advance(1);
        QVERIFY(!config.isVisible());
        // The dialog's own 10-second path was stopped by the outcome.
        f.clock.Advance(20000);
        QVERIFY(!config.isVisible());
        QCOMPARE(search.count(), 1);
    }

    // Alternating successes and time-outs shows that each configuration's text comes from its own
    // outcome, not from the one before.
    void eachConfigurationShowsItsOwnResult()
    {
        ShellFixture f;
        auto& config = f.popups().Config();
        NetworkEngine& network = f.window.General().Engine().Network();
        // One configuration: its text once its answer came or its 10 s ran out.
        const auto configure = [&](bool answered) {
            emit network.configurationSent();
            DeliverPosted();
            // QCOMPARE returns from the enclosing function on failure, and the outer lambda
            // returns a QString, so the check runs in a void lambda of its own.
            [&] { QCOMPARE(config.LabelText(), QStringLiteral("Configuring . . .")); }();
            if (answered) {
                emit network.configurationAccepted();
                DeliverPosted();
            } else {
                // With no answer, the 10 s run out and "configure failed!" is shown.
                f.clock.Advance(10000);
            }
            const QString shown = config.LabelText();
            f.clock.Advance(20000); // the search after a success finds nothing
            [&] { QVERIFY(!config.isVisible()); }();
            return shown;
        };
        const QString succeeded = QStringLiteral("Matrix configuration completed successfully!");
        const QString failed = QStringLiteral("configure failed!");
        QCOMPARE(configure(true), succeeded);
        QCOMPARE(configure(false), failed);
        QCOMPARE(configure(true), succeeded);
        QCOMPARE(configure(false), failed);
    }

    void searchAnswerClosesTheDialogAtOnce()
    {
        ShellFixture f;
        auto& config = f.popups().Config();
        f.window.OpenConfigProgress();
        f.window.OnNetConfigResult(NetConfigResult::Configured);
        // The completed text shows for 2000 ms and the search goes out at 2500 ms, so the answer
        // arrives 1000 ms into the search.
        f.clock.Advance(2500 + 1000);
        emit f.window.General().Engine().Network().matrixFound({"127.0.0.5", "024D58530005"});
        DeliverPosted();
        QVERIFY(!config.isVisible());
        // A late second answer or outcome shows nothing.
        f.window.OnNetConfigResult(NetConfigResult::MatrixFound);
        f.window.OnNetConfigResult(NetConfigResult::Configured);
        f.clock.Advance(20000);
        QVERIFY(!config.isVisible());
        QVERIFY(!f.messageShown());
        // The search's give-up was stopped by the answer.
        QVERIFY(config.LabelText() != QStringLiteral("Search Matrix IP failed!"));
    }

    // A matrixFound that arrives before the search has been sent, whether while configuring or
    // while "completed" is shown, leaves the dialog as it is. Only at 2500 ms, once the search has
    // gone out, does an answer close it.
    void aLateAnswerToAnEarlierSearchLeavesTheConfigurationOpen()
    {
        ShellFixture f;
        auto& config = f.popups().Config();
        NetworkEngine& network = f.window.General().Engine().Network();
        const auto lateAnswer = [&] {
            emit network.matrixFound({"127.0.0.9", "024D58530009"});
            DeliverPosted();
        };
        f.window.OpenConfigProgress();
        lateAnswer();
        QVERIFY(config.isVisible());
        f.window.OnNetConfigResult(NetConfigResult::Configured);
        lateAnswer(); // while "completed" is shown, before the search
        QCOMPARE(config.LabelText(),
                 QStringLiteral("Matrix configuration completed successfully!"));
        f.clock.Advance(2500);
        lateAnswer(); // the search's own answer
        QVERIFY(!config.isVisible());
    }

    void enterEscapeAndSpaceAreSwallowedExceptInTheAboutBox()
    {
        ShellFixture f;
        f.window.show();
        auto* button = new QPushButton(QStringLiteral("probe"), &f.window.General());
        button->show();
        QSignalSpy clicked(button, &QPushButton::clicked);
        // Space, Return, Enter and Escape pressed on a page's button never click it, though
        // click() still does.
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(button, key);
        QCOMPARE(clicked.count(), 0);
        button->click();
        QCOMPARE(clicked.count(), 1);

        f.window.ShowAboutBox();
        QVERIFY(f.window.About().isVisible());
        // In the About box, Escape does its usual job and closes it.
        QTest::keyClick(&f.window.About(), Qt::Key_Escape);
        QVERIFY(!f.window.About().isVisible());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
