/*
 * Runs one RoutingBatch that sends input 3 to all four outputs, over TCP and over serial, with
 * each of four line faults that ModelBench injects. Objects are built in order: bench, connect,
 * engine, Receive, then batch. Time advances only in bench.RunUntil. Each case checks for exactly
 * one finished outcome, its kind, a substring of its reason, and how many outputs took.
 */
#include "../support/ModelBench.h"
#include "RoutingBatch.h"
#include "RoutingEngine.h"

#include <QTest>

// QTest::addColumn and QFETCH need the enum types registered as metatypes.
Q_DECLARE_METATYPE(LineFault)
Q_DECLARE_METATYPE(OutcomeKind)

// One input to every output, on virtual time against the device model.
class TestRoutingBatch : public QObject {
    Q_OBJECT
private slots:
    void everyOutputIsReported_data()
    {
        QTest::addColumn<Transport>("transport");
        QTest::addColumn<LineFault>("fault");
        QTest::addColumn<OutcomeKind>("expected");
        QTest::addColumn<int>("took");
        QTest::addColumn<QString>("reason");
        for (Transport transport : {Transport::Tcp, Transport::Serial}) {
            const char* link = transport == Transport::Tcp ? "TCP" : "serial";
            QTest::addRow("%s, no fault", link)
                << transport << LineFault::None << OutcomeKind::Done << 4 << QString();
            QTest::addRow("%s, first reply lost", link)
                << transport << LineFault::FirstReplyLost << OutcomeKind::Done << 4 << QString();
            // With no reply the batch times out, no output takes, and the reason names outputs B,
            // C and D.
            QTest::addRow("%s, no reply", link)
                << transport << LineFault::NoReply << OutcomeKind::TimedOut << 0
                << "output B was not sent; output C was not sent; output D was not sent";
            QTest::addRow("%s, link lost", link)
                << transport << LineFault::LinkLost << OutcomeKind::LinkDown << 0
                << "output B was not sent";
        }
    }
    void everyOutputIsReported()
    {
        QFETCH(Transport, transport);
        QFETCH(LineFault, fault);
        QFETCH(OutcomeKind, expected);
        QFETCH(int, took);
        QFETCH(QString, reason);
        ModelBench bench(fault);
        bench.Connect(transport);
        RoutingEngine engine(bench.context);
        bench.Receive(engine);
        RoutingBatch batch(engine);
        QList<Outcome> outcomes;
        connect(&batch, &RoutingBatch::finished, this,
                [&](const Outcome& outcome) { outcomes.append(outcome); });

        batch.Run({{1, 3}, {2, 3}, {3, 3}, {4, 3}});
        // Advances virtual time to 120000, long enough for any timeout to fire, so each case
        // reaches its outcome.
        bench.RunUntil(120000);
        QCOMPARE(outcomes.size(), 1);
        QCOMPARE(outcomes[0].kind, expected);
        QVERIFY2(outcomes[0].reason.contains(reason), qPrintable(outcomes[0].reason));
        const auto& results = batch.Results();
        QCOMPARE(int(std::count_if(results.begin(), results.end(),
                                   [](const OutputResult& result) { return result.Took(); })),
                 took);
        // Only a completed batch leaves the model's routing at entry 2 set to input 3.
        if (expected == OutcomeKind::Done)
            QCOMPARE(bench.model.State().routing[2], std::uint8_t(3));
    }
};

QTEST_GUILESS_MAIN(TestRoutingBatch)
#include "tst_routing_batch.moc"
