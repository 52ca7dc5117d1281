#include "RequestQueue.h"

#include <QCoreApplication>
#include <QTest>

class TestRequestQueue : public QObject {
    Q_OBJECT
private slots:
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
