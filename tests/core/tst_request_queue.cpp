#include "../support/ModelBench.h"
#include "RequestQueue.h"
#include "RoutingRequests.h"

#include <QCoreApplication>
#include <QTest>

Q_DECLARE_METATYPE(LineFault)
Q_DECLARE_METATYPE(OutcomeKind)

namespace {
// The Matrix engine on the device model, and the queue in front of it.
struct Bench : ModelBench {
    MatrixEngine engine{context};
    RequestQueue queue;
    RoutingRequests routing{engine, queue};

    explicit Bench(Transport transport, LineFault fault = LineFault::None) : ModelBench(fault)
    {
        Connect(transport);
        Receive(engine, PageId::Matrix);
    }
    void Run(int ms) { RunUntil(clock.Now() + ms); }
};
} // namespace

class TestRequestQueue : public QObject {
    Q_OBJECT
private slots:
    // Requests that come together run one after another, in the order they
    // came: each is answered once, none is told busy, every read sees the
    // writes before it, and the matrix ends as the last write per output.
    void requestsRunInTheirOrder_data()
    {
        QTest::addColumn<Transport>("transport");
        QTest::newRow("TCP") << Transport::Tcp;
        QTest::newRow("serial") << Transport::Serial;
    }
    void requestsRunInTheirOrder()
    {
        QFETCH(Transport, transport);
        Bench bench(transport);
        QStringList answered;
        QList<QMap<int, int>> reads;
        const auto set = [&](const QString& name, QList<std::pair<int, int>> wanted) {
            bench.routing.SetOutputs(wanted, [&answered, name](const Outcome& outcome,
                                                               const QList<OutputResult>& results) {
                QVERIFY(outcome.Succeeded());
                QVERIFY(std::all_of(results.begin(), results.end(),
                                    [](const OutputResult& result) { return result.Took(); }));
                answered << name;
            });
        };
        const auto read = [&](const QString& name) {
            bench.routing.ReadRouting(
                [&answered, &reads, name](const Outcome& outcome, const QMap<int, int>& routing) {
                    QVERIFY(outcome.Succeeded());
                    reads << routing;
                    answered << name;
                });
        };
        set("set A 2", {{1, 2}});
        read("read 1");
        set("set A 3, B 3", {{1, 3}, {2, 3}});
        set("set B 4", {{2, 4}});
        read("read 2");
        QCOMPARE(bench.queue.Pending(), 5);
        bench.Run(5000);
        QCOMPARE(answered, (QStringList{"set A 2", "read 1", "set A 3, B 3", "set B 4", "read 2"}));
        QCOMPARE(bench.queue.Pending(), 0);
        QCOMPARE(reads[0].value(1), 2);
        QCOMPARE(reads[1], (QMap<int, int>{{1, 3}, {2, 4}, {3, 3}, {4, 4}}));
        QCOMPARE(bench.model.State().routing[0], std::uint8_t(3));
        QCOMPARE(bench.model.State().routing[1], std::uint8_t(4));
    }

    // A matrix that does not answer, or a link that goes, ends the request
    // under way with that outcome and claims nothing; the requests behind it
    // still get their turn and their own answer.
    void failuresEndOneRequestAndTheQueueGoesOn_data()
    {
        QTest::addColumn<LineFault>("fault");
        QTest::addColumn<OutcomeKind>("expected");
        QTest::newRow("no reply") << LineFault::NoReply << OutcomeKind::TimedOut;
        QTest::newRow("link lost") << LineFault::LinkLost << OutcomeKind::LinkDown;
        QTest::newRow("standby") << LineFault::StandbyDuringWait << OutcomeKind::Standby;
    }
    void failuresEndOneRequestAndTheQueueGoesOn()
    {
        QFETCH(LineFault, fault);
        QFETCH(OutcomeKind, expected);
        Bench bench(Transport::Tcp, fault);
        QList<Outcome> outcomes;
        QList<OutputResult> first;
        bench.routing.SetOutputs({{1, 2}, {2, 2}},
                                 [&](const Outcome& outcome, const QList<OutputResult>& results) {
                                     outcomes << outcome;
                                     first = results;
                                 });
        bench.routing.ReadRouting(
            [&](const Outcome& outcome, const QMap<int, int>&) { outcomes << outcome; });
        bench.Run(60000);
        QCOMPARE(outcomes.size(), 2);
        QCOMPARE(outcomes[0].kind, expected);
        QVERIFY(std::none_of(first.begin(), first.end(),
                             [](const OutputResult& result) { return result.Took(); }));
        QVERIFY(outcomes[1].kind != OutcomeKind::Busy);
        QCOMPARE(bench.queue.Pending(), 0);
    }

    // An operation that reports twice is answered once, and the queue moves
    // on once.
    void aRequestIsAnsweredOnce()
    {
        RequestQueue queue;
        int answers = 0;
        int started = 0;
        queue.Enqueue(
            [](const RequestQueue::Done& done) {
                done(Outcome{});
                done(Outcome{OutcomeKind::TimedOut, QStringLiteral("late")});
            },
            [&](const Outcome&) { ++answers; });
        queue.Enqueue([&](const RequestQueue::Done& done) { ++started, done(Outcome{}); },
                      [&](const Outcome&) { ++answers; });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        QCOMPARE(answers, 2);
        QCOMPARE(started, 1);
    }
};

QTEST_GUILESS_MAIN(TestRequestQueue)
#include "tst_request_queue.moc"
