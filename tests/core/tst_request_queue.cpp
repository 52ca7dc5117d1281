#include "RequestQueue.h"

#include <QCoreApplication>
#include <QTest>

class TestRequestQueue : public QObject {
    Q_OBJECT
private slots:
    // A request that comes after one has ended, and before the next has
    // started, waits for that next one: never two at once on the link.
    void aLateComerWaitsItsTurn()
    {
        RequestQueue queue;
        QList<RequestQueue::Done> running;
        QStringList started;
        int atOnce = 0;
        int most = 0;
        const auto request = [&](const QString& name) {
            queue.Enqueue(
                [&, name](const RequestQueue::Done& done) {
                    started << name;
                    most = std::max(most, ++atOnce);
                    running << done;
                },
                [&](const Outcome&) { --atOnce; });
        };
        request("first");
        request("second");
        running.takeFirst()(Outcome{});
        request("third");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        QCOMPARE(started, (QStringList{"first", "second"}));
        running.takeFirst()(Outcome{});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        QCOMPARE(started, (QStringList{"first", "second", "third"}));
        QCOMPARE(most, 1);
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
