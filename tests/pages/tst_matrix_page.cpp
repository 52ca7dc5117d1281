/*
 * Tests of the matrix page over a fake link, on serial and on TCP. Each MatrixFixture builds a
 * page whose routing engine receives what the fake link is fed; a test presses panel buttons or
 * activates the page, feeds reply frames built from fields, advances a fake clock and checks the
 * frames sent, the crosspoint panel, the wait popup, the timed message and the tab lock. Covered
 * are single switches, the four-output refresh with its resends and time-outs, checksum handling
 * per transport, port names kept in a shared store, polling that follows changes, routing one
 * input to all outputs, and scenes.
 */
#include "../support/HexFrames.h"
#include "../support/PageFixture.h"
#include "EngineAccess.h"

#include "DigitDisplay.h"
#include "MatrixPage.h"
#include "SceneBook.h"
#include "SkinButton.h"

#include <QAccessible>
#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A switch frame lists the input before the output, the reverse of Press(output, input): Switch(2,
// 3) is the A5 5B 02 03 02 00 03 … frame that Press(3, 2) sends.
QByteArray Switch(int input, int output)
{
    return BytesOf(BuildFrame(FrameLayout::Matrix, {2, 3, input, output}));
}
// A query asks one output which input it shows; the last field is zero.
QByteArray Query(int output)
{
    return BytesOf(BuildFrame(FrameLayout::Matrix, {2, 1, output, 0}));
}
// The switch reply names only the output; which input it confirms comes from the engine's pending
// request.
QByteArray SwitchReply(int output)
{
    return ReplyFrame({2, 3, 0, 0, output});
}
// The reply to Query(output), carrying the input that output shows.
QByteArray QueryReply(int output, int input)
{
    return ReplyFrame({2, 1, output, 0, input});
}

struct MatrixFixture : PageFixture {
    MatrixPage page{context};
    RoutingEngine& engine = page.Engine();
    // Records each tabLockChanged in order, so a test can check both how many lock changes
    // happened and their values.
    QSignalSpy tabLocks{&page, &LinkPage::tabLockChanged};

    explicit MatrixFixture(Transport transport)
    {
        ConnectLink(transport);
        // TCP data is taken at once only while MatrixRx is set; serial starts with it off, and
        // tests turn it off to show TCP replies being ignored.
        EngineAccess::MatrixRx(engine) = transport == Transport::Tcp;
        // Without this, frames fed to the link would never reach the engine.
        link.SetReceiver(&engine);
    }
    void Press(int output, int input)
    {
        QTest::mouseClick(&page.Panel().InputButton(output, input), Qt::LeftButton);
    }
    void Step(int output, bool next)
    {
        QTest::mouseClick(&page.Panel().StepButton(output, next), Qt::LeftButton);
    }
    QString Shown(int output) const { return page.Panel().Display(output).Text(); }
    // The first argument of each recorded tabLockChanged, oldest first; empty when none was
    // emitted.
    QList<bool> Locks() const
    {
        QList<bool> locks;
        for (const auto& args : tabLocks)
            locks << args.at(0).toBool();
        return locks;
    }
    // Routes input n to output k as a confirmed switch would.
    void Confirm(int output, int input)
    {
        // Outputs are numbered from 1 and the array from 0: Confirm(2, 4) sets currentInput[1] to
        // 4 without sending or feeding any frame.
        EngineAccess::Routing(engine).currentInput[static_cast<std::size_t>(output - 1)] =
            static_cast<std::uint8_t>(input);
    }
};

} // namespace

class TestMatrixPage : public QObject {
    Q_OBJECT
private slots:
    // A new page shows input 1 on each of the four outputs, labels each output's buttons 1 to 4
    // and checks none.
    void panelAtCreation()
    {
        MatrixFixture f(Transport::Tcp);
        for (int output = 1; output <= 4; ++output) {
            QCOMPARE(f.Shown(output), QStringLiteral("1"));
            for (int input = 1; input <= 4; ++input) {
                QCOMPARE(f.page.Panel().InputButton(output, input).text(), QString::number(input));
                QVERIFY(!f.page.Panel().InputButton(output, input).isChecked());
            }
        }
    }

    // An 8x8 whose size is known shows every output and input, names
    // included: read whole on activation, and any crosspoint switched.
    void anEightByEightIsShownWhole_data() { AddTransports(); }
    void anEightByEightIsShownWhole()
    {
        QFETCH(Transport, transport);
        MatrixFixture f(transport);
        const QString key = MatrixStore::LinkKey(
            transport == Transport::Tcp,
            transport == Transport::Tcp ? QStringLiteral("127.0.0.1") : QStringLiteral("ttyUSB0"));
        MatrixStore store(MatrixStore::DefaultPath());
        QString problem;
        QVERIFY(store.RememberSize(key, MatrixSize{8, 8}, problem));
        QVERIFY(store.SetName(key, true, 7, QStringLiteral("Blu-ray"), problem));
        QVERIFY(store.SetName(key, false, 8, QStringLiteral("Stage"), problem));
        // Size and names are read from the store when the page is shown, so they are written
        // first.
        f.page.show();
        QVERIFY(f.page.Panel().ShowsGrid());
        QVERIFY(f.page.Panel().InputButton(8, 8).isVisible());
        QVERIFY(!f.page.Panel().StepButton(1, true).isVisible());
        QCOMPARE(f.page.Panel().InputButton(3, 7).toolTip(), QStringLiteral("Blu-ray"));
        QVERIFY(
            f.page.Panel().InputButton(8, 1).accessibleName().contains(QStringLiteral("Stage")));

        f.page.ActivatePage();
        for (int output = 1; output <= 8; ++output) {
            QCOMPARE(f.Sent().constLast(), Query(output));
            // Each query is sent only once the previous one is answered, so the last frame sent is
            // always the current output's query; replying 9 - output puts input 8 on output 1 and
            // input 1 on output 8.
            f.Feed(QueryReply(output, 9 - output));
        }
        QCOMPARE(f.Sent().size(), 8);
        QVERIFY(f.page.Panel().InputButton(8, 1).isChecked());
        QVERIFY(f.page.Panel().InputButton(1, 8).isChecked());
        QVERIFY(!f.page.Panel().InputButton(8, 8).isChecked());

        f.link.sent.clear();
        f.Press(8, 7);
        QCOMPARE(f.Sent(), QList<QByteArray>{Switch(7, 8)});
        // The mark moves only when the reply confirms the switch, not on the press.
        QVERIFY(!f.page.Panel().InputButton(8, 7).isChecked());
        f.Feed(SwitchReply(8));
        QVERIFY(f.page.Panel().InputButton(8, 7).isChecked());
        QVERIFY(!f.page.Panel().InputButton(8, 1).isChecked());

        // Back on a matrix of unknown size, the Parts' four groups return.
        f.page.UseSize(MatrixSize{});
        QVERIFY(!f.page.Panel().ShowsGrid());
        QVERIFY(f.page.Panel().StepButton(1, true).isVisible());
    }

    void switchSendsTheFrameAndTheReplyMarksIt_data() { AddTransports(); }
    void switchSendsTheFrameAndTheReplyMarksIt()
    {
        QFETCH(Transport, transport);
        MatrixFixture f(transport);
        f.Press(3, 2);
        QCOMPARE(f.Sent(), QList<QByteArray>{Hex("A5 5B 02 03 02 00 03 00 00 00 00 00 F6")});
        QCOMPARE(f.link.sent[0].transport, transport);
        QVERIFY(!f.page.Panel().InputButton(3, 2).isChecked());
        // While the switch waits for its reply, leaving the tab is refused.
        QVERIFY(!f.page.AllowsTabChange());

        f.Feed(SwitchReply(3));
        QCOMPARE(f.Shown(3), QStringLiteral("2"));
        // What the display shows is readable by assistive technology.
        QAccessibleInterface* display =
            QAccessible::queryAccessibleInterface(&f.page.Panel().Display(3));
        QVERIFY(display);
        // Outputs are lettered, so output 3 is read as OUTPUT C.
        QCOMPARE(display->text(QAccessible::Name), QStringLiteral("OUTPUT C: input 2"));
        QVERIFY(f.page.Panel().InputButton(3, 2).isChecked());
        QVERIFY(!f.page.Panel().InputButton(3, 1).isChecked());
        QVERIFY(f.page.AllowsTabChange());
        QCOMPARE(int(f.engine.Routing().currentInput[2]), 2);
        // One lock change in all, carrying false: it comes with the reply that ends the switch.
        QCOMPARE(f.Locks(), QList<bool>{false});
        // Answered: nothing is resent later.
        f.clock.Advance(20000);
        QCOMPARE(f.Sent().size(), 1);
        QVERIFY(!f.messageShown());

        // Pressing the marked input switches again; the mark stays.
        f.Press(3, 2);
        QCOMPARE(f.Sent().size(), 2);
        QVERIFY(f.page.Panel().InputButton(3, 2).isChecked());
    }

    // While the switch to output 4 waits, presses and steps on other outputs send nothing; the
    // mark set by routingShown(3, 1) on output 1 stays where it is.
    void busyRefusesEveryPress()
    {
        MatrixFixture f(Transport::Tcp);
        f.Press(4, 1);
        emit f.engine.routingShown(3, 1);
        f.Press(1, 2);
        f.Press(1, 3);
        f.Step(1, true);
        f.Step(2, false);
        QCOMPARE(f.Sent().size(), 1);
        QVERIFY(f.page.Panel().InputButton(1, 3).isChecked());
        QVERIFY(!f.page.Panel().InputButton(1, 2).isChecked());
        QVERIFY(!f.messageShown());
    }

    // Stepping wraps within 1 to 4; a shown value outside that range makes either direction ask
    // for input 1.
    void stepCyclesWithinOneToFour_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("next");
        QTest::addColumn<int>("requested");
        QTest::newRow("next of 4 is 1") << 4 << true << 1;
        QTest::newRow("previous of 1 is 4") << 1 << false << 4;
        QTest::newRow("next of 2 is 3") << 2 << true << 3;
        QTest::newRow("previous of 3 is 2") << 3 << false << 2;
        // From a shown value outside the inputs the step starts at 1.
        QTest::newRow("next of 5 is 1") << 5 << true << 1;
        QTest::newRow("previous of 8 is 1") << 8 << false << 1;
        QTest::newRow("previous of 0 is 1") << 0 << false << 1;
        QTest::newRow("next of F0 is 1") << 0xF0 << true << 1;
        QTest::newRow("previous of FF is 1") << 0xFF << false << 1;
    }
    void stepCyclesWithinOneToFour()
    {
        QFETCH(int, current);
        QFETCH(bool, next);
        QFETCH(int, requested);
        MatrixFixture f(Transport::Tcp);
        // The step works from the confirmed routing, so that is set directly to the row's value.
        f.Confirm(2, current);
        f.Step(2, next);
        QCOMPARE(f.Sent(), QList<QByteArray>{Switch(requested, 2)});
    }

    // A TCP query reply of F0 is shown as it is; the step after it still
    // sends an input the matrix has.
    void stepAfterAnOutOfRangeReplySendsInputOne()
    {
        MatrixFixture f(Transport::Tcp);
        // The refresh is finished for every output so the step that follows is not refused as
        // busy.
        f.page.ActivatePage();
        f.Feed(QueryReply(1, 0xF0));
        // The reply's 0xF0 is shown in decimal, unclamped.
        QCOMPARE(f.Shown(1), QStringLiteral("240"));
        for (int output = 2; output <= 4; ++output)
            f.Feed(QueryReply(output, 1));
        f.link.sent.clear();
        f.Step(1, true);
        QCOMPARE(f.Sent(), QList<QByteArray>{Switch(1, 1)});
    }

    // Traced times: the switch goes at 0 ms and is resent at 3000 ms, when the wait popup appears;
    // its dots change every 500 ms; the final time-out falls 5000 ms after the resend, at 8000 ms;
    // the message then holds the tab lock for 1500 ms more, until 9500 ms.
    void unansweredSwitchIsResentThenTimesOut()
    {
        MatrixFixture f(Transport::Tcp);
        // Puts the popup's animation at a known step, so the label texts checked below are
        // predictable.
        f.popupState.animStep = 0;
        f.Press(2, 4);
        f.clock.Advance(2999);
        QCOMPARE(f.Sent().size(), 1);
        QVERIFY(!f.popups.Wait().isVisible());
        f.clock.Advance(1);
        QCOMPARE(f.Sent(), (QList<QByteArray>{Switch(4, 2), Switch(4, 2)}));
        QVERIFY(f.popups.Wait().isVisible());
        QCOMPARE(f.popups.Wait().LabelText(), QStringLiteral("Please wait . . ."));
        f.clock.Advance(500);
        QCOMPARE(f.popups.Wait().LabelText(), QStringLiteral("Please wait .    "));
        f.clock.Advance(4499);
        QVERIFY(!f.messageShown());
        f.clock.Advance(1);
        QVERIFY(!f.popups.Wait().isVisible());
        QCOMPARE(f.messageText(), QStringLiteral("Time out!"));
        QVERIFY(!f.page.AllowsTabChange());
        QVERIFY(f.tabLocks.isEmpty());
        f.clock.Advance(1499);
        QVERIFY(!f.page.AllowsTabChange());
        f.clock.Advance(1);
        QVERIFY(!f.messageShown());
        QVERIFY(f.page.AllowsTabChange());
        QCOMPARE(f.Locks(), QList<bool>{false});
        QCOMPARE(f.Sent().size(), 2);
        // A timed-out switch leaves the display at its old value, 1.
        QCOMPARE(f.Shown(2), QStringLiteral("1"));
    }

    // A reply after the resend, here at 3500 ms, still completes the switch: the popup closes and
    // no time-out follows.
    void replyDuringTheRetryClosesTheWaitPopup()
    {
        MatrixFixture f(Transport::Tcp);
        f.Press(1, 3);
        f.clock.Advance(3500);
        QVERIFY(f.popups.Wait().isVisible());
        f.Feed(SwitchReply(1));
        QVERIFY(!f.popups.Wait().isVisible());
        QVERIFY(f.page.AllowsTabChange());
        f.clock.Advance(10000);
        QVERIFY(!f.messageShown());
        QVERIFY(!f.popups.Wait().isVisible());
    }

    // Over the serial link a switch reply with a bad checksum is resent once;
    // a second bad one ends the switch on the final time-out. TCP replies are
    // taken as they come.
    void switchReplyChecksum_data()
    {
        QTest::addColumn<Transport>("transport");
        QTest::addColumn<int>("corruptReplies");
        QTest::addColumn<int>("sends");
        QTest::addColumn<QString>("shown");
        QTest::newRow("serial, corrupt then intact") << Transport::Serial << 1 << 2 << "3";
        QTest::newRow("serial, corrupt twice") << Transport::Serial << 2 << 2 << "1";
        QTest::newRow("TCP, corrupt") << Transport::Tcp << 1 << 1 << "3";
    }
    void switchReplyChecksum()
    {
        QFETCH(Transport, transport);
        QFETCH(int, corruptReplies);
        QFETCH(int, sends);
        QFETCH(QString, shown);
        MatrixFixture f(transport);
        f.Press(4, 3);
        for (int i = 0; i < corruptReplies; ++i)
            f.Feed(Corrupted(SwitchReply(4)));
        // On TCP the corrupt reply has already ended the switch; on serial one corrupt reply
        // leaves it pending and resent, so an intact reply is fed.
        const bool settled = f.page.AllowsTabChange();
        if (!settled && corruptReplies == 1)
            f.Feed(SwitchReply(4));
        QCOMPARE(f.Sent(), QList<QByteArray>(sends, Switch(3, 4)));
        if (corruptReplies == 2) {
            QVERIFY(!f.page.AllowsTabChange());
            // With both replies bad the switch times out 5000 ms after its resend, which happened
            // at 0 ms on the first corrupt reply, with no third send.
            f.clock.Advance(4999);
            QVERIFY(!f.messageShown());
            f.clock.Advance(1);
            QCOMPARE(f.messageText(), QStringLiteral("Time out!"));
            f.clock.Advance(1500);
            QCOMPARE(f.Sent().size(), sends);
        }
        QVERIFY(f.page.AllowsTabChange());
        QCOMPARE(f.Shown(4), shown);
        // The next switch starts afresh: its first bad reply is resent again.
        f.link.sent.clear();
        f.Press(4, 2);
        f.Feed(Corrupted(SwitchReply(4)));
        QCOMPARE(f.Sent().size(), transport == Transport::Serial ? 2 : 1);
    }

    void linkDownRefusesTheSwitch_data() { AddTransportsWithLinkMessage(); }
    void linkDownRefusesTheSwitch()
    {
        QFETCH(Transport, transport);
        QFETCH(QString, message);
        MatrixFixture f(transport);
        // Both links are closed, so the row's transport decides which message is expected.
        f.link.SetTcpLinkOpen(false);
        f.link.CloseSerial();
        f.Press(1, 2);
        QVERIFY(f.Sent().isEmpty());
        QCOMPARE(f.messageText(), message);
        QVERIFY(f.page.AllowsTabChange());
        f.clock.Advance(1500);
        QVERIFY(!f.messageShown());
    }

    void refreshQueriesOutputsOneToFour_data() { AddTransports(); }
    void refreshQueriesOutputsOneToFour()
    {
        QFETCH(Transport, transport);
        MatrixFixture f(transport);
        // Turned off first, to show that activation turns it on for TCP and leaves it off for
        // serial.
        EngineAccess::MatrixRx(f.engine) = false;
        f.page.ActivatePage();
        QCOMPARE(f.engine.MatrixRxEnabled(), transport == Transport::Tcp);
        QVERIFY(!f.page.AllowsTabChange());
        QCOMPARE(f.Sent(), QList<QByteArray>{Query(1)});
        // Each output is answered just before its resend is due, so no query is ever sent twice
        // and the next query follows its reply at once.
        const QList<int> routed{3, 1, 4, 2};
        for (int output = 1; output <= 4; ++output) {
            // Each query waits 3 s (the first) or 5 s before it is resent.
            f.clock.Advance(output == 1 ? 2999 : 4999);
            QCOMPARE(f.Sent().size(), output);
            f.Feed(QueryReply(output, routed[output - 1]));
            QCOMPARE(f.Shown(output), QString::number(routed[output - 1]));
            QVERIFY(f.page.Panel().IsChecked(output, routed[output - 1]));
        }
        QCOMPARE(f.Sent(), (QList<QByteArray>{Query(1), Query(2), Query(3), Query(4)}));
        QVERIFY(f.page.AllowsTabChange());
        f.clock.Advance(20000);
        QCOMPARE(f.Sent().size(), 4);
        QVERIFY(!f.messageShown());
    }

    // Every reply comes after the resend of its query: each answers its own
    // query once, the late copies are dropped and the read ends after four.
    void lateRepliesAreDropped_data() { AddTransports(); }
    // For each output: the reply answers after the resend; the second reply, to the resend, and a
    // late one for the previous output are dropped, so the display keeps the first reply's value.
    void lateRepliesAreDropped()
    {
        QFETCH(Transport, transport);
        MatrixFixture f(transport);
        f.page.ActivatePage();
        for (int output = 1; output <= 4; ++output) {
            f.clock.Advance(output == 1 ? 3000 : 5000); // resent
            f.Feed(QueryReply(output, output));
            // The reply to the resend, and a late one for an earlier output.
            f.Feed(QueryReply(output, 4));
            if (output > 1)
                f.Feed(QueryReply(output - 1, 4));
            QCOMPARE(f.Shown(output), QString::number(output));
        }
        QCOMPARE(f.Sent(), (QList<QByteArray>{Query(1), Query(1), Query(2), Query(2), Query(3),
                                              Query(3), Query(4), Query(4)}));
        QVERIFY(f.page.AllowsTabChange());
        // Once the read has ended, a stray reply does not change the display.
        f.Feed(QueryReply(4, 1));
        f.clock.Advance(20000);
        QCOMPARE(f.Sent().size(), 8);
        QCOMPARE(f.Shown(4), QStringLiteral("4"));
        QVERIFY(!f.messageShown());
    }

    // Output 1 is answered at once; output 2's query waits 5000 ms before its resend, since only
    // the first query of a read waits 3000 ms, then times out 5000 ms later.
    void unansweredQueryIsResentThenTimesOut()
    {
        MatrixFixture f(Transport::Tcp);
        f.page.ActivatePage();
        f.Feed(QueryReply(1, 2));
        f.clock.Advance(5000);
        QCOMPARE(f.Sent(), (QList<QByteArray>{Query(1), Query(2), Query(2)}));
        QCOMPARE(f.popups.Wait().LabelText(), QStringLiteral("Please wait . . ."));
        f.clock.Advance(5000);
        QCOMPARE(f.messageText(), QStringLiteral("Time out!"));
        QVERIFY(!f.popups.Wait().isVisible());
        QVERIFY(!f.page.AllowsTabChange());
        f.clock.Advance(1500);
        QVERIFY(f.page.AllowsTabChange());
        QCOMPARE(f.Sent().size(), 3);
    }

    // Over the serial link only a reply within 1..4 moves the check mark and
    // becomes the routing; over TCP every value does.
    void queryReplyValues_data()
    {
        QTest::addColumn<Transport>("transport");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("routed");
        QTest::addColumn<int>("marked");
        QTest::newRow("serial, FF") << Transport::Serial << 0xFF << "-1" << 2 << 2;
        QTest::newRow("serial, 5") << Transport::Serial << 5 << "5" << 2 << 2;
        QTest::newRow("serial, 4") << Transport::Serial << 4 << "4" << 4 << 4;
        QTest::newRow("TCP, 5") << Transport::Tcp << 5 << "5" << 5 << 5;
        // Beyond the panel's eight inputs no mark can move.
        QTest::newRow("TCP, C8") << Transport::Tcp << 0xC8 << "200" << 200 << 2;
    }
    void queryReplyValues()
    {
        QFETCH(Transport, transport);
        QFETCH(int, value);
        QFETCH(QString, shown);
        QFETCH(int, routed);
        QFETCH(int, marked);
        MatrixFixture f(transport);
        // Mark and routing both start at input 2, so an ignored reply is seen leaving both
        // unchanged.
        emit f.engine.routingShown(2, 1);
        f.Confirm(1, 2);
        f.page.ActivatePage();
        f.Feed(QueryReply(1, value));
        QCOMPARE(f.Shown(1), shown);
        for (int input = 1; input <= 8; ++input)
            QCOMPARE(f.page.Panel().IsChecked(1, input), input == marked);
        QCOMPARE(int(f.engine.Routing().currentInput[0]), routed);
        // The refresh goes on with the next output either way.
        QCOMPARE(f.Sent().last(), Query(2));
    }

    // Two frames in one TCP read are both parsed; the refresh then asks for output 3.
    void twoRepliesInOneTcpReadAreBothTaken()
    {
        MatrixFixture f(Transport::Tcp);
        f.page.ActivatePage();
        f.link.FeedTcp(QueryReply(1, 4) + QueryReply(2, 3));
        QCOMPARE(f.Shown(1), QStringLiteral("4"));
        QCOMPARE(f.Shown(2), QStringLiteral("3"));
        QCOMPARE(f.Sent().last(), Query(3));
    }

    // With TCP receiving off, the switch reply is not taken, so the switch stays pending and the
    // tab locked.
    void tcpDataIsIgnoredUntilTheRefreshEnablesIt()
    {
        MatrixFixture f(Transport::Tcp);
        EngineAccess::MatrixRx(f.engine) = false;
        f.Press(1, 2);
        f.Feed(SwitchReply(1));
        QVERIFY(!f.page.AllowsTabChange());
    }

    // The frame arrives after the resend at 3000 ms; it ends the read, closes the popup and frees
    // the tab.
    void standbyStopsEverything()
    {
        MatrixFixture f(Transport::Tcp);
        f.page.ActivatePage();
        f.clock.Advance(3500);
        QVERIFY(f.popups.Wait().isVisible());
        f.Feed(ReplyFrame({0x88, 0x88}));
        QVERIFY(f.page.AllowsTabChange());
        QVERIFY(!f.popups.Wait().isVisible());
        QCOMPARE(f.Sent().size(), 2);
        // No resend and no time-out follow.
        f.ExpectStandbyNoticeAlone();
    }

    // With no switch pending, the reply for output 2 is completed with the engine's
    // requestedInput, 3.
    void switchReplyWithoutPendingSwitchCompletesThatOutput()
    {
        MatrixFixture f(Transport::Tcp);
        EngineAccess::Routing(f.engine).requestedInput = 3;
        f.Feed(SwitchReply(2));
        QCOMPARE(f.Shown(2), QStringLiteral("3"));
        QVERIFY(f.page.Panel().IsChecked(2, 3));
    }

    // Names given in the page's dialog go to the store matrixctl reads, and
    // show as tool tips and accessible names; the panel's layout and texts
    // stay as they are.
    void portNamesShowOnThePanel()
    {
        // The default store path is shared, so it is emptied before and after so no names leak
        // between tests.
        QFile::remove(MatrixStore::DefaultPath());
        MatrixFixture f(Transport::Tcp);
        PortNamesDialog& dialog = f.page.OpenNames();
        QVERIFY(dialog.isVisible());
        dialog.Field(true, 2).setText(QStringLiteral("Blu-ray"));
        dialog.Field(false, 3).setText(QStringLiteral("Projector"));
        // A bare number as an output name is refused; the whole dialog stays open with the reason
        // until it is cleared.
        dialog.Field(false, 4).setText(QStringLiteral("3"));
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        // One name the store refuses keeps the dialog open, saying why.
        QVERIFY(dialog.isVisible());
        QVERIFY2(dialog.Problem().contains("would read as a port"), qPrintable(dialog.Problem()));
        dialog.Field(false, 4).clear();
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());

        const CrosspointPanel& panel = f.page.Panel();
        QCOMPARE(panel.InputButton(3, 2).toolTip(), QStringLiteral("Blu-ray"));
        QCOMPARE(panel.InputButton(3, 2).accessibleName(),
                 QStringLiteral("input 2 (Blu-ray) to output C (Projector)"));
        QCOMPARE(panel.InputButton(3, 2).text(), QStringLiteral("2"));
        QCOMPARE(panel.Display(3).toolTip(), QStringLiteral("Projector"));
        // Buttons with no named input or output get no accessible name.
        QCOMPARE(panel.InputButton(1, 1).accessibleName(), QString());
        QString problem;
        const auto stored = MatrixStore(MatrixStore::DefaultPath())
                                .Names(MatrixStore::LinkKey(true, f.state.matrixIp), problem);
        QCOMPARE(stored->inputs.value(2), QStringLiteral("Blu-ray"));
        QCOMPARE(stored->outputs.value(3), QStringLiteral("Projector"));

        // A name given meanwhile by another program shows when the page does.
        MatrixStore(MatrixStore::DefaultPath())
            .SetName(MatrixStore::LinkKey(true, f.state.matrixIp), true, 1,
                     QStringLiteral("Camera"), problem);
        f.page.show();
        f.page.hide();
        f.page.show();
        QCOMPARE(panel.InputButton(2, 1).toolTip(), QStringLiteral("Camera"));
        QFile::remove(MatrixStore::DefaultPath());
    }

    // Following changes reads the routing every 5 s while the page is shown
    // and nothing else is under way; hidden, busy or unlinked, it sends nothing.
    void followingReadsOnlyWhenIdleAndShown()
    {
        MatrixFixture f(Transport::Tcp);
        f.page.OnPageShown(PageId::Matrix);
        f.page.FollowAction().setChecked(true);
        QVERIFY(f.engine.FollowsChanges());
        f.clock.Advance(RoutingFollower::kPollMs - 1);
        QVERIFY(f.Sent().isEmpty());
        f.clock.Advance(1);
        QCOMPARE(f.Sent(), QList<QByteArray>{Query(1)});
        // Each reply is there at once: the read ends before the next turn.
        for (int output = 1; output <= 4; ++output)
            f.Feed(QueryReply(output, 2));
        QCOMPARE(f.Shown(4), QStringLiteral("2"));

        // A switch under way: the turn passes without a read.
        f.link.sent.clear();
        f.Press(1, 3);
        f.clock.Advance(RoutingFollower::kPollMs);
        // What goes out in that turn is the pending switch's resend, not a new read.
        QVERIFY(!f.Sent().isEmpty());
        QVERIFY(!f.Sent().contains(Query(1)));
        f.Feed(SwitchReply(1));
        f.link.sent.clear();
        f.clock.Advance(RoutingFollower::kPollMs);
        QCOMPARE(f.Sent(), QList<QByteArray>{Query(1)});
        for (int output = 1; output <= 4; ++output)
            f.Feed(QueryReply(output, 3));

        // F5 reads at once; another tab shown, nothing more goes.
        f.link.sent.clear();
        f.page.OnPageShown(PageId::General);
        f.clock.Advance(4 * RoutingFollower::kPollMs);
        QVERIFY(f.Sent().isEmpty());
        // ReadRoutingIfIdle returns true and reads at once even while another tab is shown.
        QVERIFY(f.engine.ReadRoutingIfIdle());
        QCOMPARE(f.Sent(), QList<QByteArray>{Query(1)});
    }

    void followingStopsWithoutALinkOrWhenTurnedOff()
    {
        MatrixFixture f(Transport::Tcp);
        f.page.OnPageShown(PageId::Matrix);
        f.page.FollowAction().setChecked(true);
        // With the link closed the poll sends nothing and shows no message; turned off, it sends
        // nothing even with the link back.
        f.link.SetTcpLinkOpen(false);
        f.clock.Advance(3 * RoutingFollower::kPollMs);
        QVERIFY(f.Sent().isEmpty());
        QVERIFY(!f.messageShown());
        f.link.SetTcpLinkOpen(true);
        f.page.FollowAction().setChecked(false);
        f.clock.Advance(3 * RoutingFollower::kPollMs);
        QVERIFY(f.Sent().isEmpty());
    }

    // A matrix that stops answering the poll is told once: following pauses
    // until the operator reads again.
    void unansweredPollPausesFollowing()
    {
        MatrixFixture f(Transport::Tcp);
        f.page.OnPageShown(PageId::Matrix);
        f.page.FollowAction().setChecked(true);
        f.clock.Advance(RoutingFollower::kPollMs);
        QCOMPARE(f.Sent(), QList<QByteArray>{Query(1)});
        // The poll's read waits the first-query delay, then the final one, before it times out.
        f.clock.Advance(RoutingEngine::kFirstQueryMs + RoutingEngine::kQueryFinalMs);
        QCOMPARE(f.messageText(), QStringLiteral("Time out!"));
        f.clock.Advance(MessageTimes::kUsualMs);
        QVERIFY(!f.messageShown());
        f.link.sent.clear();
        // After the time-out message, five more poll intervals pass without any read.
        f.clock.Advance(5 * RoutingFollower::kPollMs);
        QVERIFY(f.Sent().isEmpty());

        // F5 reads, and following goes on from there.
        QVERIFY(f.engine.ReadRoutingIfIdle());
        for (int output = 1; output <= 4; ++output)
            f.Feed(QueryReply(output, 1));
        f.link.sent.clear();
        f.clock.Advance(RoutingFollower::kPollMs);
        QCOMPARE(f.Sent(), QList<QByteArray>{Query(1)});
    }

    // One input to every output: one switch after another, then the routing
    // read back; an output showing another input afterwards is reported.
    void inputToEveryOutput()
    {
        MatrixFixture f(Transport::Tcp);
        f.page.RouteToAll(2);
        for (int output = 1; output <= 4; ++output) {
            QCOMPARE(f.Sent().value(output - 1), Switch(2, output));
            f.Feed(SwitchReply(output));
        }
        QCOMPARE(f.Sent().value(4), Query(1));
        for (int output = 1; output <= 4; ++output)
            f.Feed(QueryReply(output, output == 3 ? 1 : 2));
        QVERIFY(f.page.Report());
        QVERIFY(f.page.Report()->isVisible());
        QCOMPARE(f.page.Report()->text(),
                 QStringLiteral("Not every output took: output C shows input 1, not 2."));
        QCOMPARE(f.Shown(3), QStringLiteral("1"));
    }

    // A scene holds what the matrix shows; Ctrl+1 recalls the first one,
    // switching only the outputs that differ.
    void scenesSavedAndRecalled()
    {
        QFile::remove(MatrixStore::DefaultPath());
        MatrixFixture f(Transport::Tcp);
        f.page.SaveScene(QStringLiteral("Film"));
        QCOMPARE(f.Sent(), QList<QByteArray>{Query(1)});
        for (int output = 1; output <= 4; ++output)
            f.Feed(QueryReply(output, output == 2 ? 3 : 1));
        QString problem;
        MatrixStore store(MatrixStore::DefaultPath());
        const auto scenes =
            SceneBook(store, MatrixStore::LinkKey(true, f.state.matrixIp)).Scenes(problem);
        QCOMPARE(scenes->size(), 1);
        QCOMPARE(scenes->at(0).routing, (QMap<int, int>{{1, 1}, {2, 3}, {3, 1}, {4, 1}}));

        f.link.sent.clear();
        QAction* quick = nullptr;
        for (QAction* action : f.page.actions()) {
            if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_1))
                quick = action;
        }
        QVERIFY(quick);
        // Recall reads the routing first and then switches only differing outputs: four queries,
        // then Switch(3, 2) as the fifth frame sent.
        quick->trigger();
        // The matrix shows input 4 on output B now: only B is switched.
        for (int output = 1; output <= 4; ++output)
            f.Feed(QueryReply(output, output == 2 ? 4 : 1));
        QCOMPARE(f.Sent().value(4), Switch(3, 2));
        QCOMPARE(f.Sent().size(), 5);
        f.Feed(SwitchReply(2));
        // After the switch, the routing is read again; it matches the scene, so no report appears.
        for (int output = 1; output <= 4; ++output)
            f.Feed(QueryReply(output, output == 2 ? 3 : 1));
        QVERIFY(!f.page.Report());
        QCOMPARE(f.Shown(2), QStringLiteral("3"));

        f.page.RecallScene(QStringLiteral("Bar"));
        QVERIFY(f.page.Report());
        // An unknown scene is reported with the names of the scenes that exist.
        QCOMPARE(f.page.Report()->text(), QStringLiteral("There is no scene 'Bar' (Film)."));
        QFile::remove(MatrixStore::DefaultPath());
    }

    // The scenes dialog renames, deletes after asking, exports, and imports
    // only after asking when the file would replace a scene; Recall runs the
    // page's recall.
    void scenesManagedInTheDialog()
    {
        QFile::remove(MatrixStore::DefaultPath());
        MatrixFixture f(Transport::Tcp);
        MatrixStore store(MatrixStore::DefaultPath());
        SceneBook book(store, MatrixStore::LinkKey(true, f.state.matrixIp));
        QString problem;
        const QMap<int, int> film{{1, 2}, {2, 2}, {3, 2}, {4, 2}};
        QVERIFY(book.Save({QStringLiteral("Film"), film}, problem));
        QVERIFY(book.Save({QStringLiteral("Bar"), {{1, 1}, {2, 1}, {3, 1}, {4, 1}}}, problem));
        // Rereads the store each time, so every check sees what the dialog has saved; a failed
        // read gives an empty list.
        const auto names = [&] {
            QStringList shown;
            for (const Scene& scene : book.Scenes(problem).value_or(QList<Scene>{}))
                shown << scene.name;
            return shown;
        };
        ScenesDialog& dialog = f.page.OpenScenes();
        QCOMPARE(dialog.List().count(), 2);

        // Renaming onto an existing scene's name is refused with a problem text.
        dialog.Rename(QStringLiteral("Bar"), QStringLiteral("Film"));
        QVERIFY2(dialog.Problem().contains("already"), qPrintable(dialog.Problem()));
        dialog.Rename(QStringLiteral("Bar"), QStringLiteral("Quiz night"));
        QCOMPARE(names(), (QStringList{"Film", "Quiz night"}));
        QCOMPARE(dialog.List().item(1)->text(), QStringLiteral("Quiz night"));

        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("scenes.json"));
        dialog.ExportTo(file);
        QVERIFY(dialog.Problem().isEmpty());

        dialog.List().setCurrentRow(1);
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        // Dialog buttons are found by their text and clicked.
        const auto press = [&](const QString& text) {
            for (QAbstractButton* button : buttons->buttons()) {
                if (button->text() == text)
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        };
        press(QStringLiteral("Delete"));
        // Delete only asks; the scene stays until Yes is clicked.
        QVERIFY(dialog.Question());
        QCOMPARE(names(), (QStringList{"Film", "Quiz night"}));
        dialog.Question()->button(QMessageBox::Yes)->click();
        QCOMPARE(names(), QStringList{"Film"});

        // Film changed since the export: importing asks, and No keeps it.
        QVERIFY(book.Save({QStringLiteral("Film"), {{1, 4}, {2, 4}, {3, 4}, {4, 4}}}, problem));
        // The exported Film differs from the one now stored, so importing asks first; No leaves
        // both the list and Film as they are.
        dialog.ImportFrom(file);
        QVERIFY(dialog.Question());
        QVERIFY2(dialog.Question()->text().contains("scene 'Film'"),
                 qPrintable(dialog.Question()->text()));
        dialog.Question()->button(QMessageBox::No)->click();
        QCOMPARE(names(), QStringList{"Film"});
        dialog.ImportFrom(file);
        // Yes restores the deleted scene and replaces Film with the routing it had at export.
        dialog.Question()->button(QMessageBox::Yes)->click();
        QCOMPARE(names(), (QStringList{"Film", "Quiz night"}));
        QCOMPARE(book.Scenes(problem)->at(0).routing, film);

        dialog.List().setCurrentRow(0);
        press(QStringLiteral("Recall"));
        // Recall from the dialog runs the page's recall, which starts by reading output 1.
        QCOMPARE(f.Sent(), QList<QByteArray>{Query(1)});
        QFile::remove(MatrixStore::DefaultPath());
    }
};

QTEST_MAIN(TestMatrixPage)
#include "tst_matrix_page.moc"
