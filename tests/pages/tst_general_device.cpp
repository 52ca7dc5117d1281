/*
 * Tests GeneralPage's device commands once a link is up: the status chain that reads each port
 * line, its resend and timeout, reply checksums per transport, connecting before status, the beep
 * box and the seven-step factory reset. DeviceFixture opens a serial or TCP link in its
 * constructor and then clears the sent log, so each test sees only frames caused by its own
 * actions. Replies are fed through the fixture, and the fake clock is advanced across the 5 s
 * reply deadline to drive resends and timeouts. Expected frames come from small builders, or from
 * literal hex for the reset steps; data-driven tests repeat over both transports.
 */
#include "../support/HexFrames.h"
#include "../support/PageFixture.h"

#include "GeneralPage.h"
#include "LampLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

QByteArray General(std::initializer_list<int> bytes2to4)
{
    // Builds a General-layout frame from three bytes and returns its raw bytes.
    return BytesOf(BuildFrame(FrameLayout::General, bytes2to4));
}
QByteArray StatusQuery(int step)
{
    // Odd steps carry 0x04 and even steps 0x05, with (step + 1) / 2 as the port number: step 3
    // gives 0x04, 2 and step 4 gives 0x05, 2. As the expected texts show, odd steps fill an IN
    // line and even steps an OUT line.
    return General({0x01, step % 2 ? 0x04 : 0x05, (step + 1) / 2});
}
QByteArray StatusReply(int step, int value)
{
    // The reply repeats the query's three bytes, then 0x00 and the value; the tests show 0xFF as
    // Disconnect and every other value as Connect.
    return ReplyFrame({0x01, step % 2 ? 0x04 : 0x05, (step + 1) / 2, 0x00, value});
}
const QByteArray kIrQuery = General({0x01, 0x0A, 0x00});
const QByteArray kBeepQuery = General({0x01, 0x0B, 0x00});
const QByteArray kStandby = ReplyFrame({0x88, 0x88});

// The seven steps of a factory reset, as sent (checksums worked out by hand).
QList<QByteArray> ResetSteps()
{
    // Written as literal hex, so these bytes are checked independently of BuildFrame.
    QList<QByteArray> steps;
    for (const char* hex :
         {"A5 5B 02 03 01 00 01 00 00 00 00 00 F9", "A5 5B 02 03 02 00 02 00 00 00 00 00 F7",
          "A5 5B 02 03 03 00 03 00 00 00 00 00 F5", "A5 5B 02 03 04 00 04 00 00 00 00 00 F3",
          "A5 5B 03 08 F0 00 00 00 00 00 00 00 05", "A5 5B 03 01 04 F0 00 00 00 00 00 00 08",
          "A5 5B 06 01 0F 00 00 00 00 00 00 00 EA"})
        steps << Hex(hex);
    return steps;
}
QByteArray ResetAck(int step)
{
    // Steps 1 to 4 echo their step number in the last byte; steps 5, 6 and 7 have fixed replies,
    // and any step above 7 gets the step 7 reply.
    if (step <= 4)
        return ReplyFrame({0x02, 0x03, 0x00, 0x00, step});
    if (step == 5)
        return ReplyFrame({0x03, 0x08, 0x00, 0x00, 0x00});
    if (step == 6)
        return ReplyFrame({0x03, 0x01, 0x00, 0x00, 0x00});
    return ReplyFrame({0x06, 0x01, 0x00, 0x00, 0x00});
}

struct DeviceFixture : PageFixture {
    GeneralPage page{context};
    DeviceEngine& engine = page.Engine();
    // Records every tabLockChanged emission with its bool argument, from construction on.
    QSignalSpy tabLocks{&page, &LinkPage::tabLockChanged};

    explicit DeviceFixture(Transport transport, const QString& ip = QStringLiteral("127.0.0.9"))
    {
        // The engine must receive the link's replies before the link is opened below.
        link.SetReceiver(&engine);
        if (transport == Transport::Serial) {
            link.ports = {"ttyUSB0"};
            engine.ScanComPorts();
            Click(page.ComButton());
        } else {
            Click(page.TcpModeRadio());
            page.MatrixIpList().setEditText(ip);
            Click(page.TcpButton());
            link.FinishConnect(true);
        }
        // Forgets the frames sent while connecting, so Sent() starts empty in every test.
        link.sent.clear();
    }
    static void Click(QAbstractButton& button) { QTest::mouseClick(&button, Qt::LeftButton); }
    // "Factory Reset", with its question answered Reset or Cancel.
    void FactoryReset(bool confirm)
    {
        Click(page.FactoryResetButton());
        QMessageBox* question = page.FactoryResetQuestion();
        QVERIFY(question && question->isVisible());
        // Cancel is the default button, so pressing Enter cannot start a reset by accident.
        QCOMPARE(question->defaultButton(), question->button(QMessageBox::Cancel));
        QAbstractButton* answer = question->button(QMessageBox::Cancel);
        // Starts from Cancel and switches only to a button with the destructive role when
        // confirming.
        for (QAbstractButton* button : question->buttons()) {
            if (confirm && question->buttonRole(button) == QMessageBox::DestructiveRole)
                answer = button;
        }
        QCOMPARE(answer->text(), confirm ? QStringLiteral("Reset") : QStringLiteral("Cancel"));
        Click(*answer);
        // Passes whether the question was deleted or only hidden.
        QVERIFY(!page.FactoryResetQuestion() || !page.FactoryResetQuestion()->isVisible());
    }
    // The lines of a 4x4 in the order shown: IN1..IN4, then OUTA..OUTD.
    QLabel& StatusLine(int line) const
    {
        return line < 4 ? page.StatusLine(true, line + 1) : page.StatusLine(false, line - 3);
    }
    QString Line(int line) const { return StatusLine(line).text(); }
    QColor LineColor(int line) const
    {
        return StatusLine(line).palette().color(QPalette::WindowText);
    }
    // Presses Status and reaches the first query.
    void StartStatus()
    {
        Click(page.StatusButton());
        // TCP queries at once; serial waits the start delay before the first query.
        clock.Advance(state.IsTcp() ? 0 : GeneralPage::kStatusStartDelayMs);
    }
};

} // namespace

class TestGeneralDevice : public QObject {
    Q_OBJECT
private slots:
    void statusReadsTheEightPortsInOrder_data() { AddTransports(); }
    void statusReadsTheEightPortsInOrder()
    {
        QFETCH(Transport, transport);
        DeviceFixture f(transport);
        f.Click(f.page.StatusButton());
        if (transport == Transport::Serial) {
            // The serial chain starts 200 ms after the press.
            f.clock.Advance(199);
            QVERIFY(f.Sent().isEmpty());
            f.clock.Advance(1);
        }
        QCOMPARE(f.popups.Wait().LabelText(), QStringLiteral("Getting status . . ."));
        // Values are indexed by step; 0x00 and 0x7F show as Connect just like 0x01, and only 0xFF
        // shows Disconnect.
        const QList<int> values{0x01, 0xFF, 0x00, 0x7F, 0xFF, 0x01, 0x01, 0xFF};
        for (int step = 1; step <= 8; ++step) {
            // Each reply triggers the next query, so the last frame sent is always the current
            // step's query.
            QCOMPARE(f.Sent().last(), StatusQuery(step));
            f.Feed(StatusReply(step, values[step - 1]));
        }
        QCOMPARE(f.Sent().size(), 8);
        const QStringList texts{"HDMI IN1: Connect",     "HDMI IN2: Connect",
                                "HDMI IN3: Disconnect",  "HDMI IN4: Connect",
                                "HDMI OUTA: Disconnect", "HDMI OUTB: Connect",
                                "HDMI OUTC: Connect",    "HDMI OUTD: Disconnect"};
        for (int line = 0; line < 8; ++line) {
            QCOMPARE(f.Line(line), texts[line]);
            const bool connected = !texts[line].endsWith("Disconnect");
            // Connected lines are drawn pure green and disconnected ones pure red.
            QCOMPARE(f.LineColor(line), connected ? QColor(0, 255, 0) : QColor(255, 0, 0));
        }
        QVERIFY(!f.popups.Wait().isVisible());
        // Across the whole chain the spy records exactly one emission, carrying false.
        QCOMPARE(f.tabLocks.size(), 1);
        QCOMPARE(f.tabLocks.first().first().toBool(), false);
        // No further query after the eighth reply, even 20 s later.
        f.clock.Advance(20000);
        QCOMPARE(f.Sent().size(), 8);
        QVERIFY(!f.messageShown());

        f.Click(f.page.ClearButton());
        for (int line = 0; line < 8; ++line)
            QVERIFY(f.Line(line).isEmpty());
    }

    // A matrix whose size was read as 8x8 has its sixteen ports read and
    // shown; a 4x4 shows none beyond its four a side.
    void anEightByEightShowsEveryPort()
    {
        // A matrix of unrecorded size is shown as a 4x4, so IN5 is hidden.
        QVERIFY(DeviceFixture(Transport::Tcp).page.StatusLine(true, 5).isHidden());
        MatrixStore store(MatrixStore::DefaultPath());
        QString problem;
        QVERIFY(store.RememberSize(MatrixStore::LinkKey(true, QStringLiteral("127.0.0.8")),
                                   MatrixSize{8, 8}, problem));
        DeviceFixture f(Transport::Tcp, QStringLiteral("127.0.0.8"));
        QVERIFY(!f.page.StatusLine(false, 8).isHidden());
        f.StartStatus();
        for (int step = 1; step <= 16; ++step) {
            QCOMPARE(f.Sent().last(), StatusQuery(step));
            // Steps 15 and 16 fill IN8 and OUTH with 0x01; step 14, OUTG, gets 0xFF and so reads
            // Disconnect.
            f.Feed(StatusReply(step, step > 14 ? 0x01 : 0xFF));
        }
        QCOMPARE(f.Sent().size(), 16);
        QCOMPARE(f.page.StatusLine(true, 8).text(), QStringLiteral("HDMI IN8: Connect"));
        QCOMPARE(f.page.StatusLine(false, 8).text(), QStringLiteral("HDMI OUTH: Connect"));
        QCOMPARE(f.page.StatusLine(false, 7).text(), QStringLiteral("HDMI OUTG: Disconnect"));
    }

    // A lost reply is asked for once more; a second loss ends the chain and
    // keeps the lines read so far.
    void unansweredQueryIsResentOnceThenTimesOut()
    {
        DeviceFixture f(Transport::Tcp);
        f.StartStatus();
        f.Feed(StatusReply(1, 0x01));
        // The reply to step 1 sent step 2 at once; the resend waits a full 5000 ms.
        f.clock.Advance(4999);
        QCOMPARE(f.Sent(), (QList<QByteArray>{StatusQuery(1), StatusQuery(2)}));
        f.clock.Advance(1);
        QCOMPARE(f.Sent().last(), StatusQuery(2));
        QCOMPARE(f.Sent().size(), 3);
        // The resent query gets another 5000 ms; only its expiry ends the chain with Time out.
        f.clock.Advance(4999);
        QVERIFY(!f.messageShown());
        f.clock.Advance(1);
        QCOMPARE(f.messageText(), QStringLiteral("Time out!"));
        QVERIFY(!f.popups.Wait().isVisible());
        QCOMPARE(f.Line(0), QStringLiteral("HDMI IN1: Connect"));
        for (int line = 1; line < 8; ++line)
            QVERIFY(f.Line(line).isEmpty());
        // The timeout still produces just the one tab lock emission.
        QCOMPARE(f.tabLocks.size(), 1);
        // The timeout message lasts 1000 ms.
        f.clock.Advance(999);
        QVERIFY(f.messageShown());
        f.clock.Advance(1);
        QVERIFY(!f.messageShown());
        QCOMPARE(f.Sent().size(), 3);

        // A press empties the lines before anything is sent.
        f.StartStatus();
        QVERIFY(f.Line(0).isEmpty());
    }

    // Over serial a reply with a bad checksum counts as none; over TCP it is
    // taken, and two replies in one read are both used.
    void replyChecksumsAndMergedReads()
    {
        DeviceFixture serial(Transport::Serial);
        serial.StartStatus();
        // Over serial the corrupted reply fills no line and the first query is resent at the 5000
        // ms deadline.
        serial.Feed(Corrupted(StatusReply(1, 0x01)));
        QVERIFY(serial.Line(0).isEmpty());
        serial.clock.Advance(5000);
        QCOMPARE(serial.Sent(), (QList<QByteArray>{StatusQuery(1), StatusQuery(1)}));

        DeviceFixture tcp(Transport::Tcp);
        tcp.StartStatus();
        // Over TCP both frames in one read are used, the corrupted one included, and the chain
        // moves on to step 3.
        tcp.link.FeedTcp(Corrupted(StatusReply(1, 0xFF)) + StatusReply(2, 0x01));
        QCOMPARE(tcp.Line(0), QStringLiteral("HDMI IN1: Disconnect"));
        QCOMPARE(tcp.Line(4), QStringLiteral("HDMI OUTA: Connect"));
        QCOMPARE(tcp.Sent().last(), StatusQuery(3));
    }

    void tcpStatusRepliesBeforeTheStatusPressAreIgnored()
    {
        DeviceFixture f(Transport::Tcp);
        // A status reply before any Status press fills nothing and sends no next query.
        f.Feed(StatusReply(1, 0x01));
        QVERIFY(f.Line(0).isEmpty());
        QVERIFY(f.Sent().isEmpty());
    }

    // Status over TCP with no connection connects first and goes on when
    // the connect succeeds, however long it takes within the deadline.
    void tcpStatusConnectsFirst_data()
    {
        QTest::addColumn<int>("resultAfterMs"); // -1: never
        QTest::addColumn<bool>("connected");
        QTest::newRow("connected after 50 ms") << 50 << true;
        QTest::newRow("connected after 2.5 s") << 2500 << true;
        QTest::newRow("refused") << 300 << false;
        QTest::newRow("no answer") << -1 << false;
    }
    void tcpStatusConnectsFirst()
    {
        QFETCH(int, resultAfterMs);
        QFETCH(bool, connected);
        DeviceFixture f(Transport::Tcp);
        // Drops the link the fixture opened, so the Status press must connect first.
        f.Click(f.page.TcpButton()); // disconnect
        f.link.connectCalls.clear();
        f.Click(f.page.StatusButton());
        QCOMPARE(f.link.connectCalls, QStringList{"127.0.0.9"});
        // While connecting, the page shows a busy cursor and refuses further Status presses.
        QCOMPARE(f.page.cursor().shape(), Qt::BusyCursor);
        QVERIFY(!f.page.StatusButton().isEnabled());
        if (resultAfterMs >= 0) {
            f.clock.Advance(resultAfterMs);
            QVERIFY(!f.messageShown());
            f.link.FinishConnect(connected);
        } else {
            // FinishConnect is never called; reaching the link's connect deadline counts as
            // failure.
            f.clock.Advance(Link::kConnectTimeoutMs);
        }
        QVERIFY(f.page.StatusButton().isEnabled());
        QCOMPARE(f.page.TcpLamp().IsLit(), connected);
        QCOMPARE(f.state.tcpLinkOpen, connected);
        if (!connected) {
            QCOMPARE(f.messageText(), QStringLiteral("Connect to Matrix failed!"));
            QVERIFY(f.Sent().isEmpty());
            return;
        }
        QVERIFY(!f.messageShown());
        // After connecting, only the frame sent on connect has gone out; the first status query
        // waits the start delay.
        QCOMPARE(f.Sent(), QList<QByteArray>{kIrQuery});
        QCOMPARE(f.popups.Wait().LabelText(), QStringLiteral("Getting status . . ."));
        f.clock.Advance(GeneralPage::kStatusStartDelayMs);
        QCOMPARE(f.Sent().last(), StatusQuery(1));
        f.Feed(StatusReply(1, 0x01));
        QCOMPARE(f.Line(0), QStringLiteral("HDMI IN1: Connect"));
    }

    // The socket lost between the connect and the first query ends the chain
    // at once instead of leaving the wait popup up.
    void socketLostBeforeTheFirstQueryEndsTheChain()
    {
        DeviceFixture f(Transport::Tcp);
        // Disconnects, so the Status press has to reconnect.
        f.Click(f.page.TcpButton());
        f.Click(f.page.StatusButton());
        f.link.FinishConnect(true);
        QVERIFY(f.popups.Wait().isVisible());
        // The socket drops before the start delay ends, so the first query finds no link.
        f.link.DropConnection();
        f.clock.Advance(GeneralPage::kStatusStartDelayMs);
        QVERIFY(!f.popups.Wait().isVisible());
        QCOMPARE(f.messageText(), QStringLiteral("Connect to Matrix failed!"));
        QCOMPARE(f.Sent(), QList<QByteArray>{kIrQuery});
        f.clock.Advance(20000);
        // Nothing further is sent after the chain ends this way.
        QCOMPARE(f.Sent().size(), 1);
    }

    void serialStatusConnectsThePortWhenNeeded()
    {
        // A plain PageFixture leaves the port unopened, unlike DeviceFixture.
        PageFixture f;
        GeneralPage page(f.context);
        f.link.SetReceiver(&page.Engine());
        f.link.ports = {"ttyUSB0"};
        page.Engine().ScanComPorts();
        QTest::mouseClick(&page.StatusButton(), Qt::LeftButton);
        QVERIFY(f.state.comConnected);
        f.clock.Advance(GeneralPage::kStatusStartDelayMs);
        // The open sent its usual frame, then the first status query followed after the delay.
        QCOMPARE(f.link.sent.size(), 2);
        QCOMPARE(f.link.sent[0].bytes, kIrQuery);
        QCOMPARE(f.link.sent[1].bytes, StatusQuery(1));

        // Shown again, the next press opens the port again only if it closed.
        page.OnPageShown(PageId::General);
        f.link.FeedSerial(StatusReply(1, 1));
        // Answers all eight steps so the chain ends before the next press.
        for (int step = 2; step <= 8; ++step)
            f.link.FeedSerial(StatusReply(step, 1));
        QTest::mouseClick(&page.StatusButton(), Qt::LeftButton);
        // The port is still open, so the second press opens nothing.
        QCOMPARE(f.link.openCalls.size(), 1);
        f.link.CloseSerial();
        page.OnPageShown(PageId::General);
        f.clock.Advance(GeneralPage::kStatusStartDelayMs);
        for (int step = 1; step <= 8; ++step)
            f.link.FeedSerial(StatusReply(step, 1));
        QTest::mouseClick(&page.StatusButton(), Qt::LeftButton);
        // After the port was closed, the press opens it a second time.
        QCOMPARE(f.link.openCalls.size(), 2);
    }

    void standbyShowsTheNoticeAndStopsTheChain()
    {
        DeviceFixture f(Transport::Tcp);
        f.StartStatus();
        // The standby reply ends the chain after its first query and hides the wait popup.
        f.Feed(kStandby);
        QVERIFY(!f.popups.Wait().isVisible());
        QCOMPARE(f.Sent().size(), 1);
        f.ExpectStandbyNoticeAlone();
    }

    // The box shows the matrix's beep: read after each connect, changed only
    // by the matrix's acknowledgement.
    void beepBoxFollowsTheMatrix_data() { AddTransports(); }
    void beepBoxFollowsTheMatrix()
    {
        QFETCH(Transport, transport);
        DeviceFixture f(transport);
        // An IR reply ending in 0x00 turns IR control on and is followed by exactly one beep
        // query.
        f.Feed(ReplyFrame({0x01, 0x0A, 0x00, 0x00, 0x00}));
        QCOMPARE(f.Sent(), QList<QByteArray>{kBeepQuery});
        QVERIFY(f.page.Engine().IrControlOn());
        // A beep reply ending in 0x00 checks the box; one ending in 0xFF unchecks it.
        f.Feed(ReplyFrame({0x01, 0x0B, 0x00, 0x00, 0x00}));
        QVERIFY(f.page.BeepBox().isChecked());

        // The click leaves the box as it was and sends 0xF0 while it is checked; only the
        // acknowledgement unchecks it.
        f.Click(f.page.BeepBox());
        QVERIFY(f.page.BeepBox().isChecked());
        QCOMPARE(f.Sent().last(), General({0x06, 0x01, 0xF0}));
        // An unacknowledged beep command raises no timeout, even after 20 s.
        f.clock.Advance(20000);
        QVERIFY(f.page.BeepBox().isChecked());
        QVERIFY(!f.messageShown());
        f.Feed(ReplyFrame({0x06, 0x01, 0x00, 0x00, 0x00}));
        QVERIFY(!f.page.BeepBox().isChecked());
        f.Click(f.page.BeepBox());
        // With the box unchecked, the click sends 0x0F instead.
        QCOMPARE(f.Sent().last(), General({0x06, 0x01, 0x0F}));

        f.Feed(ReplyFrame({0x01, 0x0B, 0x00, 0x00, 0xFF}));
        QVERIFY(!f.page.BeepBox().isChecked());
    }

    void beepAndResetNeedTheLink_data() { AddTransportsWithLinkMessage(); }
    void beepAndResetNeedTheLink()
    {
        QFETCH(Transport, transport);
        QFETCH(QString, message);
        DeviceFixture f(transport);
        // Closes whichever link the fixture opened, so both commands find no link.
        f.Click(transport == Transport::Tcp ? f.page.TcpButton() : f.page.ComButton());
        // Runs the same checks for a beep click and a confirmed reset.
        for (const auto& press : std::initializer_list<std::function<void()>>{
                 [&] { f.Click(f.page.BeepBox()); }, [&] { f.FactoryReset(true); }}) {
            press();
            QVERIFY(!f.page.BeepBox().isChecked());
            // The refusal text depends on the transport; it stays 1500 ms, and nothing is sent.
            QCOMPARE(f.messageText(), message);
            f.clock.Advance(1499);
            QVERIFY(f.messageShown());
            f.clock.Advance(1);
            QVERIFY(!f.messageShown());
        }
        QVERIFY(f.Sent().isEmpty());
    }

    void irReplyOverTcpNeedsByteFourZero()
    {
        DeviceFixture f(Transport::Tcp);
        // A nonzero fourth byte makes the IR reply count as none, so no beep query follows.
        f.Feed(ReplyFrame({0x01, 0x0A, 0x01, 0x00, 0x00}));
        QVERIFY(f.Sent().isEmpty());
        // A last byte of 0xFF turns IR control off but still leads to the beep query.
        f.Feed(ReplyFrame({0x01, 0x0A, 0x00, 0x00, 0xFF}));
        QVERIFY(!f.page.Engine().IrControlOn());
        QCOMPARE(f.Sent(), QList<QByteArray>{kBeepQuery});
    }

    void factoryResetRunsItsSevenSteps_data() { AddTransports(); }
    void factoryResetRunsItsSevenSteps()
    {
        QFETCH(Transport, transport);
        DeviceFixture f(transport);
        QVERIFY(!f.page.BeepBox().isChecked());
        f.FactoryReset(true);
        QCOMPARE(f.popups.Wait().LabelText(), QStringLiteral("Setting . . ."));
        const QList<QByteArray> steps = ResetSteps();
        for (int step = 1; step <= 7; ++step) {
            QCOMPARE(f.Sent().last(), steps[step - 1]);
            // A reply for another step, or an unacknowledged one, moves nothing.
            f.Feed(ResetAck(step == 1 ? 2 : 1));
            QCOMPARE(f.Sent().last(), steps[step - 1]);
            f.Feed(ResetAck(step));
        }
        QCOMPARE(f.Sent(), steps);
        QVERIFY(!f.popups.Wait().isVisible());
        QCOMPARE(f.messageText(), QStringLiteral("Set successfully!"));
        // The box stays unchecked while the success message shows and becomes checked once it
        // clears at 1500 ms.
        QVERIFY(!f.page.BeepBox().isChecked());
        f.clock.Advance(1500);
        QVERIFY(!f.messageShown());
        QVERIFY(f.page.BeepBox().isChecked());
        f.clock.Advance(20000);
        // Exactly the seven steps were sent, with nothing sent later.
        QCOMPARE(f.Sent().size(), 7);
    }

    void factoryResetAsksFirstAndCancelSendsNothing()
    {
        DeviceFixture f(Transport::Tcp);
        f.FactoryReset(false);
        f.clock.Advance(20000);
        QVERIFY(f.Sent().isEmpty());
        QVERIFY(!f.messageShown());
        // Cancelling emits no tab lock at all.
        QCOMPARE(f.tabLocks.count(), 0);
        f.FactoryReset(true);
        // Confirming afterwards starts from the first step.
        QCOMPARE(f.Sent(), QList<QByteArray>{ResetSteps()[0]});
    }

    // Each step is sent twice at most; a step unanswered twice ends the
    // reset with "Time out!" and nothing rolled back. A standby notice does
    // not stop it.
    void factoryResetResendsAndTimesOut()
    {
        DeviceFixture f(Transport::Tcp);
        f.FactoryReset(true);
        const QList<QByteArray> steps = ResetSteps();
        f.clock.Advance(5000);
        // The first step is resent once, 5000 ms after it was sent.
        QCOMPARE(f.Sent(), (QList<QByteArray>{steps[0], steps[0]}));
        f.Feed(ResetAck(1));
        f.Feed(ResetAck(2));
        // Each acknowledgement sends the next step at once, and the standby notice leaves step 3
        // pending.
        f.Feed(kStandby);
        QCOMPARE(f.messageText(), QStringLiteral("Matrix is in standby mode!"));
        f.clock.Advance(5000);
        QCOMPARE(f.Sent().last(), steps[2]);
        // Five frames: step 1 twice, step 2 once, step 3 twice, the last being its resend at 5000
        // ms.
        QCOMPARE(f.Sent().size(), 5);
        f.clock.Advance(4999);
        QVERIFY(!f.messageShown());
        f.clock.Advance(1);
        // Step 3's second deadline passes unanswered, so the reset ends here.
        QCOMPARE(f.messageText(), QStringLiteral("Time out!"));
        f.clock.Advance(1000);
        QVERIFY(!f.messageShown());
        f.clock.Advance(20000);
        QCOMPARE(f.Sent().size(), 5);
        // Over: late acknowledgements change nothing, and the box stays.
        f.Feed(ResetAck(3));
        // After the timeout an acknowledgement for step 3 sends no step 4.
        QCOMPARE(f.Sent().size(), 5);
        QVERIFY(!f.page.BeepBox().isChecked());
    }
};

QTEST_MAIN(TestGeneralDevice)
#include "tst_general_device.moc"
