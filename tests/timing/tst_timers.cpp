/*
 * Checks one timer contract on two backends, the tests' virtual clock and the program's Qt timers,
 * using the same rows of operations. Scenario makes timers a, b and c, which stop on a standby,
 * and s, which survives it, on one host. It applies a list of Ops and records which timers fire,
 * in what order and at what time. On the virtual clock both the order and the times are compared.
 * On Qt timers only the order is compared, plus a check that nothing is left running. Further
 * tests cover a timer destroyed by its own timeout, handlers that restart timers within a single
 * advance, two hosts on one clock, and a handle that outlives its host.
 */
#include "QtTimerHost.h"
#include "VirtualClock.h"

#include <QCoreApplication>
#include <QTest>

#include <map>
#include <optional>

namespace {

// One step of a timer scenario; timers a, b, c stop on a standby, s survives it.
struct Op {
    // Start uses `ms`; Standby uses neither `timer` nor `ms`.
    enum Kind { Start, Stop, Destroy, Standby } kind;
    char timer = 0;
    int ms = 0;
};

using Ops = QList<Op>;

// The timers of one scenario on one backend, recording the order they fire in.
struct Scenario {
    std::unique_ptr<TimerHost> host;
    // Kept in optionals so Destroy can end one timer's life while its map entry and the other
    // timers remain.
    std::map<char, std::optional<Timer>> timers;
    QString fired;
    QList<qint64> times;
    // Supplies the fire times: the virtual clock's Now, or a constant 0 on Qt timers, whose times
    // are not compared.
    std::function<qint64()> now;

    Scenario(TimerHostFactory& factory, std::function<qint64()> clockNow)
        : host(factory.CreateTimerHost()), now(std::move(clockNow))
    {
        for (char name : {'a', 'b', 'c', 's'}) {
            // Only 's' is made with Survives, so a standby leaves it alone.
            timers[name].emplace(
                *host,
                [this, name] {
                    fired += QLatin1Char(name);
                    times << now();
                },
                name == 's' ? Timer::Standby::Survives : Timer::Standby::Stops);
        }
    }
    void Run(const Ops& ops)
    {
        for (const Op& op : ops) {
            switch (op.kind) {
            case Op::Start:
                timers[op.timer]->Start(op.ms);
                break;
            case Op::Stop:
                timers[op.timer]->Stop();
                break;
            case Op::Destroy:
                timers[op.timer].reset();
                break;
            case Op::Standby:
                host->StopForStandby();
                break;
            }
        }
    }
};

} // namespace

Q_DECLARE_METATYPE(Ops)

namespace {

void AddContractRows()
{
    QTest::addColumn<Ops>("ops");
    QTest::addColumn<QString>("fired");
    QTest::addColumn<QList<qint64>>("times"); // on the virtual clock
    // b and c are both due at 10 and fire in the order they were started, then a at 30: "bca".
    QTest::newRow("due order, ties in start order")
        << Ops{{Op::Start, 'a', 30}, {Op::Start, 'b', 10}, {Op::Start, 'c', 10}} << "bca"
        << QList<qint64>{10, 10, 30};
    // Restarting a at 30 replaces its due time of 10, so b at 20 fires first.
    QTest::newRow("restart moves the due time")
        << Ops{{Op::Start, 'a', 10}, {Op::Start, 'b', 20}, {Op::Start, 'a', 30}} << "ba"
        << QList<qint64>{20, 30};
    QTest::newRow("stopped timer never fires")
        << Ops{{Op::Start, 'a', 10}, {Op::Start, 'b', 20}, {Op::Stop, 'a'}} << "b"
        << QList<qint64>{20};
    QTest::newRow("destroyed handle never fires")
        << Ops{{Op::Start, 'a', 10}, {Op::Start, 'b', 20}, {Op::Destroy, 'a'}} << "b"
        << QList<qint64>{20};
    // a and c are due before s, so either one firing after the standby would appear ahead of "s".
    QTest::newRow("standby stops all but the survivors")
        << Ops{{Op::Start, 'a', 10}, {Op::Start, 'c', 15}, {Op::Start, 's', 20}, {Op::Standby}}
        << "s" << QList<qint64>{20};
    // Stopping a timer that never started changes nothing.
    QTest::newRow("stop of a timer not running")
        << Ops{{Op::Stop, 'a'}, {Op::Start, 'b', 10}} << "b" << QList<qint64>{10};
}

} // namespace

// The same contract holds on the program's real-time backend and on the
// tests' virtual clock. Every timer that must not fire is due before the
// last one that must, so a wrong firing shows in the order.
class TestTimers : public QObject {
    Q_OBJECT
private slots:
    void contractOnTheVirtualClock_data() { AddContractRows(); }
    void contractOnTheVirtualClock()
    {
        QFETCH(Ops, ops);
        QFETCH(QString, fired);
        QFETCH(QList<qint64>, times);
        VirtualClock clock;
        Scenario scenario(clock, [&] { return clock.Now(); });
        scenario.Run(ops);
        // One millisecond before the last due time, at least one expected firing must still be
        // missing; the next 1000 ms let every due timer fire and expose any that fire wrongly.
        clock.Advance(times.last() - 1);
        QVERIFY(scenario.fired.size() < fired.size());
        clock.Advance(1000);
        QCOMPARE(scenario.fired, fired);
        QCOMPARE(scenario.times, times);
    }

    void contractOnQtTimers_data() { AddContractRows(); }
    void contractOnQtTimers()
    {
        QFETCH(Ops, ops);
        QFETCH(QString, fired);
        QtTimerFactory factory;
        // Times are not compared here, so the clock is a constant.
        Scenario scenario(factory, [] { return qint64(0); });
        scenario.Run(ops);
        // QTRY spins the event loop for up to 5 s, which Qt timers need in order to fire.
        QTRY_COMPARE_WITH_TIMEOUT(scenario.fired.size(), fired.size(), 5000);
        QCOMPARE(scenario.fired, fired);
        // A destroyed timer's optional is empty, which is why an empty entry passes the check.
        for (auto& [name, timer] : scenario.timers)
            QVERIFY(!timer || !timer->IsRunning());
    }

    // A timer destroyed from its own timeout takes the Qt timer behind it
    // with it once the timeout has returned (under the sanitizers, a use
    // after free shows here): hosts outlive many short timers.
    void aQtTimerMayGoFromItsOwnTimeout()
    {
        QtTimerFactory factory;
        auto host = factory.CreateTimerHost();
        int fired = 0;
        std::unique_ptr<Timer> self;
        self = std::make_unique<Timer>(*host, [&] {
            ++fired;
            // Destroys the timer from inside its own callback.
            self.reset();
        });
        self->Start(1);
        QTRY_COMPARE_WITH_TIMEOUT(fired, 1, 5000);
        QVERIFY(!self);
        // Runs pending deferred deletions now, so whatever the destroyed timer left for later
        // deletion is gone before the host makes another timer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto again = std::make_unique<Timer>(*host, [&] { ++fired; });
        again->Start(1);
        QTRY_COMPARE_WITH_TIMEOUT(fired, 2, 5000);
    }

    void handlersStartingTimersAreFiredWithinTheSameAdvance()
    {
        VirtualClock clock;
        auto host = clock.CreateTimerHost();
        QList<qint64> ticks;
        std::optional<Timer> timer;
        timer.emplace(*host, [&] {
            // The timer no longer counts as running when its handler runs, so Start inside the
            // handler schedules a new firing.
            QVERIFY(!timer->IsRunning());
            ticks << clock.Now();
            if (ticks.size() < 4)
                timer->Start(500);
        });
        timer->Start(500);
        clock.Advance(10000);
        // All four ticks, 500 ms apart, fire within one Advance of 10000; the handler stops
        // restarting once four are recorded.
        QCOMPARE(ticks, (QList<qint64>{500, 1000, 1500, 2000}));
    }

    void hostsShareOneTimeline()
    {
        VirtualClock clock;
        auto first = clock.CreateTimerHost();
        auto second = clock.CreateTimerHost();
        QStringList fired;
        Timer a(*first, [&] { fired << QStringLiteral("a@%1").arg(clock.Now()); });
        Timer b(*second, [&] { fired << QStringLiteral("b@%1").arg(clock.Now()); });
        a.Start(300);
        b.Start(100);
        clock.Advance(99);
        QVERIFY(fired.isEmpty());
        clock.Advance(500);
        // Timers on separate hosts fire in due order on one clock; Now ends at 99 + 500 = 599
        // whatever fired.
        QCOMPARE(fired, (QStringList{"b@100", "a@300"}));
        QCOMPARE(clock.Now(), 599);
    }

    void handleOutlivingItsHostIsInert()
    {
        VirtualClock clock;
        auto host = clock.CreateTimerHost();
        int fired = 0;
        Timer timer(*host, [&] { ++fired; });
        timer.Start(10);
        // The host goes while its timer is still running.
        host.reset();
        QVERIFY(!timer.IsRunning());
        // Starting a timer whose host is gone schedules nothing.
        timer.Start(10);
        clock.Advance(100);
        QCOMPARE(fired, 0);
    }
};

// A QCoreApplication is needed for the Qt timer tests, whose timers fire through its event loop.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestTimers test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_timers.moc"
