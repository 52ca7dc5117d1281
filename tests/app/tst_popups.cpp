/*
 * Checks the shell's shared popups: a message centred in the main window's client rect, how its
 * after-close actions and close timer behave when messages overlap, the wait popup's dotted
 * animation, and the configuring dialog's give-up and success paths. Each test builds its own
 * ShellFixture and moves time only through its virtual clock, so every visibility and label check
 * follows from the Advance calls before it. Pages are ProbePage engines built from one
 * EngineContext, so they reach the same popups, clock and popupState, which is how one page's
 * message or animation step carries over to another.
 */
#include "../support/ShellFixture.h"

#include <QTest>

namespace {

// An engine that opens popups on request, as every page's does.
class ProbePage : public LinkEngine {
public:
    using LinkEngine::CloseWait;
    using LinkEngine::LinkEngine;
    using LinkEngine::OpenWait;
    using LinkEngine::ShowMessage;
};

} // namespace

class TestPopups : public QObject {
    Q_OBJECT
private slots:
    // The odd 501-pixel width leaves a remainder when halved, so the expected position pins the
    // popup's offset to C++ integer division.
    void messageIsCentredOnTheMainWindow()
    {
        ShellFixture f;
        // Set before ShowMessage so the placement reads this rect.
        f.popupState.mainClientRect = QRect(100, 50, 501, 400);
        f.popups().ShowMessage(NoticeKind::TimeOut);
        // Read back after showing, since its width and height decide where it should sit.
        const QWidget& popup = f.popups().Message();
        QCOMPARE(popup.x(), 100 + (501 - popup.width()) / 2);
        QCOMPARE(popup.y(), 50 + (400 - popup.height()) / 2);
    }

    // Neither message's after-close action is lost, whoever showed it.
    void twoMessagesInARowRunBothActionsOnClose()
    {
        ShellFixture f;
        // One context for both pages, so both ShowMessage calls reach the same popup and the same
        // clock.
        EngineContext context{f.link, f.popups(), f.clock, f.settings};
        ProbePage matrix(context);
        ProbePage general(context);
        QStringList ran;
        matrix.ShowMessage(NoticeKind::TimeOut, MessageLength::Usual, [&] { ran << "matrix"; });
        // The second message comes while the first is up; its action must join the first one
        // rather than replace it.
        f.clock.Advance(500);
        general.ShowMessage(NoticeKind::OpenComFailed, MessageLength::Usual,
                            [&] { ran << "general"; });
        // Usual messages last 1500 ms from the latest show: general's came at 500 ms, so at 1999
        // ms the popup is still up and no action has run.
        f.clock.Advance(1499);
        QVERIFY(ran.isEmpty());
        QVERIFY(f.messageShown());
        // At 2000 ms it closes and runs both actions in the order they were given.
        f.clock.Advance(1);
        QVERIFY(!f.messageShown());
        QCOMPARE(ran, (QStringList{"matrix", "general"}));
        // Used up: the next close runs nothing again.
        general.ShowMessage(NoticeKind::TimeOut);
        // A full Usual length closes this message; the count staying at 2 shows the earlier
        // actions were cleared once they ran.
        f.clock.Advance(1500);
        QCOMPARE(ran.size(), 2);
    }

    void secondMessageKeepsTheFirstTextAndTheCallersTimerClosesIt()
    {
        ShellFixture f;
        ProbePage page({f.link, f.popups(), f.clock, f.settings});
        page.ShowMessage(NoticeKind::OpenComFailed);
        f.clock.Advance(1000);
        // Shown over the open popup, the text stays the first one's but the kind becomes TimeOut,
        // and the Long length of 2500 ms counts from this call, so closing comes at 3500 ms rather
        // than at the first message's 1500 ms.
        page.ShowMessage(NoticeKind::TimeOut, MessageLength::Long);
        QCOMPARE(f.messageText(), QStringLiteral("Open COM failed!"));
        QCOMPARE(f.popups().ShownNotice().kind, NoticeKind::TimeOut);
        f.clock.Advance(2499);
        QVERIFY(f.messageShown());
        f.clock.Advance(1);
        QVERIFY(!f.messageShown());
        // The fixture's view and the popups' own flag must agree that it closed.
        QVERIFY(!f.popups().MessageShown());
        // Closed, the popup takes the next text.
        page.ShowMessage(NoticeKind::TimeOut);
        QCOMPARE(f.messageText(), QStringLiteral("Time out!"));
    }

    // The animation step is shared, so a page continues where another stopped.
    void waitPopupAnimatesWithTheSharedStep()
    {
        ShellFixture f;
        EngineContext context{f.link, f.popups(), f.clock, f.settings};
        ProbePage edid(context);
        ProbePage matrix(context);
        auto label = [&] { return f.popups().Wait().LabelText(); };

        // Step 3 before opening: the first tick wraps it to 1, giving 1, 2, 3, 1 in the loop
        // below.
        f.popupState.animStep = 3;
        edid.OpenWait(WaitFamily::Setting);
        QVERIFY(f.popups().Wait().isVisible());
        QVERIFY(f.popups().WaitShown());
        // Opening shows three dots whatever the step; the matrix page below opens at step 1 and
        // also shows three dots.
        QCOMPARE(label(), QStringLiteral("Setting . . ."));
        QStringList seen;
        for (int tick = 0; tick < 4; ++tick) {
            f.clock.Advance(500);
            seen << label();
        }
        QCOMPARE(seen,
                 (QStringList{"Setting .    ", "Setting . .  ", "Setting . . .", "Setting .    "}));
        edid.CloseWait();
        QVERIFY(!f.popups().Wait().isVisible());
        QVERIFY(!f.popups().WaitShown());
        // Closed, the popup no longer advances the step: five seconds later it still holds 1, the
        // value of the last tick.
        f.clock.Advance(5000);
        QCOMPARE(f.popupState.animStep, 1);

        matrix.OpenWait(WaitFamily::PleaseWait);
        QCOMPARE(label(), QStringLiteral("Please wait . . ."));
        // Going on from the shared step, one tick moves it from 1 to 2.
        f.clock.Advance(500);
        QCOMPARE(label(), QStringLiteral("Please wait . .  "));
        matrix.CloseWait();
    }

    void waitTextsOfEveryFamilyHaveOneLength_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<QString>("verb");
        QTest::newRow("Setting") << int(WaitFamily::Setting) << "Setting";
        QTest::newRow("Copying") << int(WaitFamily::Copying) << "Copying";
        QTest::newRow("Downloading") << int(WaitFamily::Downloading) << "Downloading";
        QTest::newRow("Getting status") << int(WaitFamily::GettingStatus) << "Getting status";
        QTest::newRow("Please wait") << int(WaitFamily::PleaseWait) << "Please wait";
    }
    // Each step's suffix is six characters, dots padded with spaces, so the label keeps one width
    // while it animates.
    void waitTextsOfEveryFamilyHaveOneLength()
    {
        QFETCH(int, family);
        QFETCH(QString, verb);
        const auto kind = static_cast<WaitFamily>(family);
        QCOMPARE(WaitText(kind, 1), verb + " .    ");
        QCOMPARE(WaitText(kind, 2), verb + " . .  ");
        QCOMPARE(WaitText(kind, 3), verb + " . . .");
    }

    void configuringDialogGivesUpAfterTenSeconds()
    {
        ShellFixture f;
        auto& config = f.popups().Config();
        // With no confirmation, the dialog has to reach its give-up.
        f.popupState.configOk = false;
        config.Open(f.popupState.mainClientRect);
        QCOMPARE(config.LabelText(), QStringLiteral("Configuring . . ."));
        QStringList dots;
        // Ticks come every 500 ms from opening and show steps 2, 3, 1, 2, so the first tick
        // follows step 1.
        for (int tick = 0; tick < 4; ++tick) {
            f.clock.Advance(500);
            dots << config.LabelText();
        }
        QCOMPARE(dots, (QStringList{"Configuring . .  ", "Configuring . . .", "Configuring .    ",
                                    "Configuring . .  "}));
        // At 10000 ms after opening, with configOk still false, the failure text replaces the
        // animation.
        f.clock.Advance(8000);
        QCOMPARE(config.LabelText(), QStringLiteral("configure failed!"));
        // The failure text stays 2000 ms: still visible at 11999 ms after opening, gone at 12000.
        f.clock.Advance(1999);
        QVERIFY(config.isVisible());
        QCOMPARE(config.LabelText(), QStringLiteral("configure failed!"));
        f.clock.Advance(1);
        QVERIFY(!config.isVisible());

        // Reopened, the dots go on where they stopped; a confirmed
        // configuration is reported and the confirmation used up.
        config.Open(f.popupState.mainClientRect);
        // Step 2 was the last shown before the close, so the first tick after reopening shows step
        // 3.
        f.clock.Advance(500);
        QCOMPARE(config.LabelText(), QStringLiteral("Configuring . . ."));
        f.popupState.configOk = true;
        // The confirmation set at 500 ms is reported by 10 s after reopening, and configOk is
        // cleared.
        f.clock.Advance(9500);
        QCOMPARE(config.LabelText(),
                 QStringLiteral("Matrix configuration completed successfully!"));
        QVERIFY(!f.popupState.configOk);
        // Like the failure text, the success text closes 2000 ms after it appears.
        f.clock.Advance(2000);
        QVERIFY(!config.isVisible());
    }

    void finalTextStopsTheAnimationAndTheTimeOut()
    {
        ShellFixture f;
        auto& config = f.popups().Config();
        config.Open(f.popupState.mainClientRect);
        // Once a final text is set, 15 s, which is past both the 10 s give-up and its 2 s close,
        // change neither the text nor the visibility.
        config.SetFinalText(QStringLiteral("Searching Matrix IP . . ."));
        f.clock.Advance(15000);
        QVERIFY(config.isVisible());
        QCOMPARE(config.LabelText(), QStringLiteral("Searching Matrix IP . . ."));
    }
};

QTEST_MAIN(TestPopups)
#include "tst_popups.moc"
