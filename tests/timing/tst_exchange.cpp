/*
 * Tests the timing of Exchange on a virtual clock. Recorder notes the clock time of every send,
 * resend and time-out. A plan's waits run one after another: the first send starts the first wait,
 * each later wait starts with a resend, and the time-out comes when the sum of the waits has
 * passed. An optional pacing delay shifts all of these times. Other tests check that finishing,
 * cancelling or a standby silences an exchange, that a survivor keeps running through a standby,
 * that a restart replaces the pending command, and that replies are taken only while matched.
 */
#include "Exchange.h"
#include "VirtualClock.h"

#include <QTest>

namespace {

using Times = QList<qint64>;

// An exchange on the virtual clock that records when it sends, resends and
// gives up.
struct Recorder {
    VirtualClock clock;
    // Timers on this host fire as the clock is advanced, so the tests run without an event loop.
    std::unique_ptr<TimerHost> host = clock.CreateTimerHost();
    Exchange exchange;
    Times sends;
    Times resends;
    Times timeOuts;

    // Stops is the default; survivorGoesOnThroughAStandby passes Survives.
    explicit Recorder(Timer::Standby standby = Timer::Standby::Stops) : exchange(*host, standby)
    {
        exchange.OnResend([this] { resends << clock.Now(); });
        exchange.OnTimeOut([this] { timeOuts << clock.Now(); });
    }
    void Start(ExchangePlan plan)
    {
        // The send callback runs for the first send and for every resend, so the resend times are
        // the send times minus the first (see plans()).
        exchange.Start(std::move(plan), [this] { sends << clock.Now(); });
    }
};

// Poll(8, 3000) gives eight waits of 3000 ms: sends at 0, 3000, … 21000 and a time-out at 24000.
ExchangePlan Poll(int tries, int waitMs)
{
    return {std::vector<int>(static_cast<std::size_t>(tries), waitMs)};
}

} // namespace

// Lets QFETCH carry an ExchangePlan in a data column.
Q_DECLARE_METATYPE(ExchangePlan)

class TestExchange : public QObject {
    Q_OBJECT
private slots:
    void plans_data()
    {
        QTest::addColumn<ExchangePlan>("plan");
        QTest::addColumn<Times>("sends");
        QTest::addColumn<qint64>("timeOut");
        // Waits of 3000 then 5000: sends at 0 and 3000, time-out at 3000 + 5000 = 8000.
        QTest::newRow("3000/5000") << ExchangePlan{{3000, 5000}} << Times{0, 3000} << qint64(8000);
        QTest::newRow("4000/4000") << ExchangePlan{{4000, 4000}} << Times{0, 4000} << qint64(8000);
        QTest::newRow("7000/8000") << ExchangePlan{{7000, 8000}} << Times{0, 7000} << qint64(15000);
        QTest::newRow("one wait") << ExchangePlan{{5000}} << Times{0} << qint64(5000);
        QTest::newRow("poll of 8 x 3000")
            << Poll(8, 3000) << Times{0, 3000, 6000, 9000, 12000, 15000, 18000, 21000}
            << qint64(24000);
        // Pacing of 200 shifts every time: first send at 200, resend at 200 + 7000 = 7200,
        // time-out at 200 + 15000 = 15200.
        QTest::newRow("packet paced 200 ms")
            << ExchangePlan{{7000, 8000}, 200} << Times{200, 7200} << qint64(15200);
        QTest::newRow("packet paced 100 ms")
            << ExchangePlan{{4000}, 100} << Times{100} << qint64(4100);
    }
    void plans()
    {
        QFETCH(ExchangePlan, plan);
        QFETCH(Times, sends);
        QFETCH(qint64, timeOut);
        Recorder r;
        r.Start(plan);
        QCOMPARE(r.exchange.IsActive(), true);
        // Stopping 1 ms short shows nothing fires early; the last 1 ms must bring the time-out
        // exactly at timeOut, and the long advance after it checks that no send or second time-out
        // follows.
        r.clock.Advance(timeOut - 1);
        QCOMPARE(r.sends, sends);
        QCOMPARE(r.resends, sends.mid(1));
        QVERIFY(r.timeOuts.isEmpty());
        QVERIFY(r.exchange.IsActive());
        r.clock.Advance(1);
        QCOMPARE(r.timeOuts, Times{timeOut});
        QVERIFY(!r.exchange.IsActive());
        r.clock.Advance(100000);
        QCOMPARE(r.sends, sends);
        QCOMPARE(r.timeOuts.size(), 1);
    }

    // Whatever ends an exchange, nothing of it follows.
    void endings_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<qint64>("at");
        QTest::addColumn<int>("sends");
        QTest::newRow("finish before the resend") << "finish" << qint64(2999) << 1;
        // At 3000 the resend is due, so advancing to it fires the resend before Finish: two sends.
        QTest::newRow("finish after the resend") << "finish" << qint64(3000) << 2;
        QTest::newRow("cancel after the resend") << "cancel" << qint64(4000) << 2;
        QTest::newRow("standby") << "standby" << qint64(100) << 1;
        // Pacing of 100 with Finish at 50 ends the exchange before its first send, so none is
        // recorded.
        QTest::newRow("finish during the pacing delay") << "finish" << qint64(50) << 0;
    }
    void endings()
    {
        QFETCH(QString, ending);
        QFETCH(qint64, at);
        QFETCH(int, sends);
        Recorder r;
        // Only rows whose tag contains "pacing" get a 100 ms pacing delay.
        const bool paced = QString::fromLatin1(QTest::currentDataTag()).contains("pacing");
        r.Start(ExchangePlan{{3000, 5000}, paced ? 100 : 0});
        r.clock.Advance(at);
        if (ending == "finish")
            r.exchange.Finish();
        else if (ending == "cancel")
            r.exchange.Cancel();
        else
            r.host->StopForStandby();
        QVERIFY(!r.exchange.IsActive());
        r.clock.Advance(100000);
        QCOMPARE(r.sends.size(), sends);
        QVERIFY(r.timeOuts.isEmpty());
    }

    void survivorGoesOnThroughAStandby()
    {
        Recorder survivor(Timer::Standby::Survives);
        // Built without a standby argument, this exchange is expected to stop on the standby while
        // the survivor goes on.
        Exchange other(*survivor.host);
        int otherTimeOuts = 0;
        other.OnTimeOut([&] { ++otherTimeOuts; });
        other.Start({{3000, 5000}}, {});
        survivor.Start({{3000, 5000}});
        survivor.clock.Advance(1000);
        survivor.host->StopForStandby();
        QVERIFY(survivor.exchange.IsActive());
        QVERIFY(!other.IsActive());
        survivor.clock.Advance(100000);
        QCOMPARE(survivor.sends, (Times{0, 3000}));
        // The survivor keeps its whole plan: resend at 3000 and time-out at 3000 + 5000.
        QCOMPARE(survivor.timeOuts, Times{8000});
        QCOMPARE(otherTimeOuts, 0);
    }

    // Starting again drops what was pending: one command in flight at a time.
    void restartReplacesThePendingCommand()
    {
        Recorder r;
        r.Start({{3000, 5000}});
        r.clock.Advance(2000);
        // Restarting at 2000 with one 5000 wait sends at 2000 and times out at 7000; the first
        // plan's resend at 3000 and time-out at 8000 never come.
        r.Start({{5000}});
        r.clock.Advance(100000);
        QCOMPARE(r.sends, (Times{0, 2000}));
        QCOMPARE(r.timeOuts, Times{7000});
    }

    // A reply answers only the exchange under way that waits for it: not
    // another reply, and nothing once the exchange is finished or given up.
    void replyAnswersOnlyWhileWaitedFor()
    {
        Recorder r;
        const CommandFrame awaited{kFrameStart, kFrameSecond, 0x02, 0x01, 0x03};
        // The two frames differ only in their last byte, and the matcher compares whole frames.
        const CommandFrame other{kFrameStart, kFrameSecond, 0x02, 0x01, 0x04};
        const auto start = [&] {
            r.exchange.Start({{3000, 5000}}, {},
                             [&](const CommandFrame& reply) { return reply == awaited; });
        };
        // With no exchange started there is nothing to take the reply.
        QVERIFY(!r.exchange.Takes(awaited));
        start();
        QVERIFY(r.exchange.Takes(awaited));
        QVERIFY(!r.exchange.Takes(other));
        r.exchange.Finish();
        QVERIFY(!r.exchange.Takes(awaited));
        start();
        // 8000 is the plan's full span, so the exchange has given up by now.
        r.clock.Advance(8000);
        QCOMPARE(r.timeOuts.size(), 1);
        QVERIFY(!r.exchange.Takes(awaited));
        // Started again without a matcher, it takes no reply at all.
        r.exchange.Start({{3000}}, {});
        QVERIFY(!r.exchange.Takes(awaited));
    }
};

// No QApplication is built; the virtual clock drives every timer these tests use.
QTEST_APPLESS_MAIN(TestExchange)
#include "tst_exchange.moc"
