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
};

QTEST_GUILESS_MAIN(TestRequestQueue)
#include "tst_request_queue.moc"
