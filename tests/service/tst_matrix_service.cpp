#include "../support/HexFrames.h"
#include "../support/ServiceBench.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(LineFault)

namespace {
QJsonObject Object(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}
} // namespace

class TestMatrixService : public QObject {
    Q_OBJECT
private slots:
    // Requests that come together run one after another, in the order they
    // came: each is answered, none is told busy, every read sees the writes
    // before it, and the matrix ends as the last write per output.
    void requestsRunInTheirOrder_data()
    {
        QTest::addColumn<Transport>("transport");
        QTest::newRow("TCP") << Transport::Tcp;
        QTest::newRow("serial") << Transport::Serial;
    }
    void requestsRunInTheirOrder()
    {
        QFETCH(Transport, transport);
        ServiceBench bench(transport);
        const QList<std::shared_ptr<Reply>> replies{
            bench.Send("PUT", "/api/v1/routing/A", R"({"input": 2})"),
            bench.Send("GET", "/api/v1/routing"),
            bench.Send("PUT", "/api/v1/routing",
                       R"([{"output": "A", "input": 3}, {"output": "B", "input": 3}])"),
            bench.Send("PUT", "/api/v1/routing/b", R"({"input": "4"})"),
            bench.Send("GET", "/api/v1/routing"),
        };
        QCOMPARE(bench.service.Waiting(), 5);
        bench.Run(10000);
        for (const auto& reply : replies)
            QCOMPARE(reply->status, 200);
        QCOMPARE(replies[1]->body.toObject(), Object(R"({"A":2,"B":2,"C":3,"D":4})"));
        QCOMPARE(replies[2]->body.toObject().value("outputs").toObject(),
                 Object(R"({"A":3,"B":3})"));
        QCOMPARE(replies[4]->body.toObject(), Object(R"({"A":3,"B":4,"C":3,"D":4})"));
        QCOMPARE(bench.ModelRouting(), (QList<int>{3, 4, 3, 4}));
    }

    // What a client asks that cannot be done is refused with a clear error,
    // and nothing is sent to the matrix.
    void badRequestsChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such output") << QByteArray("PUT") << "/api/v1/routing/E"
                                        << QByteArray(R"({"input": 1})") << 400 << "A..D";
        QTest::newRow("no such input") << QByteArray("PUT") << "/api/v1/routing/A"
                                       << QByteArray(R"({"input": 9})") << 400 << "no input";
        QTest::newRow("no input given")
            << QByteArray("PUT") << "/api/v1/routing/A" << QByteArray("{}") << 400 << "no input";
        QTest::newRow("an unknown name") << QByteArray("PUT") << "/api/v1/routing"
                                         << QByteArray(R"({"Stage": 1})") << 400 << "'Stage'";
        QTest::newRow("not JSON") << QByteArray("PUT") << "/api/v1/routing"
                                  << QByteArray(R"({"A": )") << 400 << "not JSON";
        QTest::newRow("nothing to set")
            << QByteArray("PUT") << "/api/v1/routing" << QByteArray("[]") << 400 << "no output";
        QTest::newRow("no such path")
            << QByteArray("GET") << "/api/v1/matrix" << QByteArray() << 404 << "no such path";
        QTest::newRow("wrong method")
            << QByteArray("DELETE") << "/api/v1/routing" << QByteArray() << 405 << "DELETE";
        QTest::newRow("beep not a bool") << QByteArray("PUT") << "/api/v1/beep"
                                         << QByteArray(R"({"on": "yes"})") << 400 << "\"on\"";
        QTest::newRow("EDID of input 5")
            << QByteArray("PUT") << "/api/v1/edid/5" << QByteArray(R"({"preset": "1080p-hd"})")
            << 400 << "1..4";
        QTest::newRow("an unknown preset")
            << QByteArray("PUT") << "/api/v1/edid/all" << QByteArray(R"({"preset": "8k"})") << 400
            << "1080p-hd";
        QTest::newRow("a scene name too odd")
            << QByteArray("PUT") << "/api/v1/scenes/%20" << QByteArray() << 400 << "";
        QTest::newRow("no such scene to recall")
            << QByteArray("POST") << "/api/v1/scenes/Gone/recall" << QByteArray() << 404 << "Gone";
        QTest::newRow("no such scene to delete")
            << QByteArray("DELETE") << "/api/v1/scenes/Gone" << QByteArray() << 404 << "Gone";
        QTest::newRow("a scene saved with a routing it would not save")
            << QByteArray("PUT") << "/api/v1/scenes/Film" << QByteArray(R"({"A": 2})") << 400
            << "no body";
        QTest::newRow("an output twice in a batch")
            << QByteArray("PUT") << "/api/v1/routing"
            << QByteArray(R"([{"output": "A", "input": 2}, {"output": "A", "input": 1}])") << 400
            << "named twice";
        QByteArray longBatch = "[";
        for (int i = 0; i < 2400; ++i)
            longBatch += R"({"output": "B", "input": 3},)";
        longBatch.back() = ']';
        QTest::newRow("more switches than outputs")
            << QByteArray("PUT") << "/api/v1/routing" << longBatch << 400 << "4 at most";
        QTest::newRow("presets are read only")
            << QByteArray("PUT") << "/api/v1/edid/presets" << QByteArray(R"({"preset": "x"})")
            << 405 << "not taken";
        QTest::newRow("firmware is not offered")
            << QByteArray("POST") << "/api/v1/upgrade" << QByteArray() << 404 << "";
    }
    void badRequestsChangeNothing()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        ServiceBench bench(Transport::Tcp);
        const qsizetype sent = bench.link.sent.size();
        const Reply reply = bench.Call(method, path, body);
        QCOMPARE(reply.status, status);
        QVERIFY(!reply.body.toObject().value("error").toString().isEmpty());
        QVERIFY2(reply.body.toObject().value("message").toString().contains(message),
                 qPrintable(reply.body.toObject().value("message").toString()));
        QCOMPARE(bench.link.sent.size(), sent);
        QCOMPARE(bench.ModelRouting(), (QList<int>{1, 2, 3, 4}));
    }

    // Names stand for ports; scenes are saved from the matrix and recalled on it.
    void namesAndScenes()
    {
        ServiceBench bench(Transport::Serial);
        QCOMPARE(bench.Call("PUT", "/api/v1/names/outputs/B", R"({"name": "Projector"})").status,
                 200);
        QCOMPARE(bench.Call("PUT", "/api/v1/names/inputs/3", R"({"name": "Blu-ray"})").status, 200);
        QCOMPARE(bench.Call("GET", "/api/v1/names").body.toObject(),
                 Object(R"({"inputs":{"3":"Blu-ray"},"outputs":{"B":"Projector"}})"));
        QCOMPARE(bench.Call("PUT", "/api/v1/routing/projector", R"({"input": "Blu-ray"})").status,
                 200);
        QCOMPARE(bench.ModelRouting(), (QList<int>{1, 3, 3, 4}));

        QCOMPARE(bench.Call("PUT", "/api/v1/scenes/Film").status, 200);
        bench.Call("PUT", "/api/v1/routing", R"({"A": 4, "B": 4})");
        const Reply recalled = bench.Call("POST", "/api/v1/scenes/Film/recall");
        QCOMPARE(recalled.status, 200);
        QCOMPARE(recalled.body.toObject().value("routing").toObject(),
                 Object(R"({"A":1,"B":3,"C":3,"D":4})"));
        QCOMPARE(bench.ModelRouting(), (QList<int>{1, 3, 3, 4}));
        QCOMPARE(bench.Call("GET", "/api/v1/scenes").body.toArray().size(), 1);
        QCOMPARE(bench.Call("DELETE", "/api/v1/scenes/Film").status, 200);
        QCOMPARE(bench.Call("DELETE", "/api/v1/scenes/Film").status, 404);
        QCOMPARE(bench.Call("GET", "/api/v1/scenes").body.toArray().size(), 0);
    }

    // The matrix's other subjects answer with what it reported.
    void statusEdidBeepAndInfo()
    {
        ServiceBench bench(Transport::Tcp);
        QCOMPARE(bench.Call("GET", "/api/v1/info").body.toObject().value("device").toString(),
                 QStringLiteral("HDMI MATRIX 4x4"));
        QCOMPARE(
            bench.Call("GET", "/api/v1/status").body.toObject().value("inputs").toObject().size(),
            4);
        QCOMPARE(bench.Call("PUT", "/api/v1/beep", R"({"on": false})").body.toObject(),
                 Object(R"({"beep": false})"));
        QCOMPARE(bench.Call("GET", "/api/v1/beep").body.toObject(), Object(R"({"beep": false})"));
        const Reply set = bench.Call("PUT", "/api/v1/edid/2", R"({"preset": "1080p-hd"})");
        QCOMPARE(set.status, 200);
        QCOMPARE(
            set.body.toObject().value("presents").toObject().value("2").toObject().value("preset"),
            QJsonValue("1080p-hd"));
        QCOMPARE(
            bench.Call("GET", "/api/v1/edid").body.toObject().value("2").toObject().value("preset"),
            QJsonValue("1080p-hd"));
        QCOMPARE(bench.Call("GET", "/api/v1/edid/presets").body.toArray().size(), 16);
    }

    // On a larger matrix the status and the EDID cover every port it has.
    void theWholeMatrixIsRead()
    {
        ServiceBench bench(Transport::Serial, LineFault::None, 0, MatrixSize{8, 8});
        bench.model.State().inputConnected[6] = true;
        const QJsonObject status = bench.Call("GET", "/api/v1/status").body.toObject();
        QCOMPARE(status.value("inputs").toObject().size(), 8);
        QCOMPARE(status.value("outputs").toObject().size(), 8);
        QCOMPARE(status.value("inputs").toObject().value("7"), QJsonValue(true));
        QCOMPARE(status.value("outputs").toObject().value("H"), QJsonValue(false));
        QCOMPARE(bench.Call("GET", "/api/v1/edid").body.toObject().size(), 8);
        const Reply set = bench.Call("PUT", "/api/v1/edid/8", R"({"preset": "1080p-hd"})");
        QCOMPARE(set.status, 200);
        QCOMPARE(
            set.body.toObject().value("presents").toObject().value("8").toObject().value("preset"),
            QJsonValue("1080p-hd"));
        QCOMPARE(bench.Call("PUT", "/api/v1/edid/9", R"({"preset": "1080p-hd"})").status, 400);
    }

    // A failure is told with the status that fits it and an event; nothing
    // is claimed; the next request finds the matrix again when it can.
    void faultsThroughTheApi_data()
    {
        QTest::addColumn<LineFault>("fault");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("recovers");
        QTest::newRow("no answer")
            << LineFault::NoReply << "/api/v1/routing/A" << 504 << "" << false;
        QTest::newRow("no answer to an EDID read")
            << LineFault::NoReply << "/api/v1/edid" << 504 << "" << false;
        // The switch had left: the matrix may have taken it.
        QTest::newRow("link lost mid-request")
            << LineFault::LinkLost << "/api/v1/routing/A" << 504 << "link" << true;
        QTest::newRow("standby") << LineFault::StandbyDuringWait << "/api/v1/routing/A" << 503
                                 << "standby" << true;
        QTest::newRow("writes refused")
            << LineFault::WriteFails << "/api/v1/routing/A" << 503 << "link" << false;
    }
    void faultsThroughTheApi()
    {
        QFETCH(LineFault, fault);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, event);
        QFETCH(bool, recovers);
        ServiceBench bench(Transport::Tcp, fault);
        bench.TakeEvents();
        const bool write = path.contains(QStringLiteral("routing"));
        const Reply reply =
            bench.Call(write ? "PUT" : "GET", path, write ? R"({"input": 2})" : QByteArray());
        QCOMPARE(reply.status, status);
        QVERIFY(!reply.body.toObject().value("message").toString().isEmpty());
        QVERIFY(
            !reply.body.toObject().value("result").toObject().value("outputs").toObject().contains(
                "A"));
        const QStringList events = bench.TakeEvents();
        if (!event.isEmpty())
            QVERIFY2(events.contains(event), qPrintable(events.join(' ')));
        QVERIFY(!events.contains(QStringLiteral("routing")));
        if (!recovers)
            return;
        bench.Run(ServiceLink::kRetryMs + 1000);
        bench.link.FinishConnect(true);
        const Reply again = bench.Call("PUT", path, R"({"input": 2})");
        QCOMPARE(again.status, 200);
        QCOMPARE(bench.ModelRouting().value(0), 2);
    }

    // A change made at the matrix, not through the service, reaches every
    // client while the service follows; a client that cannot take its
    // events is let go.
    void followsChangesMadeElsewhere()
    {
        ServiceBench bench(Transport::Tcp, LineFault::None, 2000);
        bench.TakeEvents();
        bench.model.State().routing[2] = 1;
        bench.Run(2500);
        QCOMPARE(bench.TakeEvents(), QStringList{"routing"});
        QCOMPARE(bench.service.Routing().value(3), 1);
        bench.Run(5000);
        QCOMPARE(bench.TakeEvents(), QStringList{});

        int stuck = 0;
        bench.events.Add([&stuck](const QByteArray&) { return ++stuck == 1; });
        QCOMPARE(bench.events.Clients(), 2);
        bench.Call("PUT", "/api/v1/routing/D", R"({"input": 1})");
        QCOMPARE(bench.events.Clients(), 1);
        QCOMPARE(bench.TakeEvents(), QStringList{"routing"});
    }

    // Every request is answered with what happened to it: a link lost
    // after the request left is no answer; a link that is down is said at
    // once, with nothing sent; a request that waited its
    // turn too long is answered so, and never sent afterwards; the one
    // behind a request that got no answer is sent in its turn.
    void everyRequestIsAnsweredTruly()
    {
        ServiceBench lost(Transport::Tcp, LineFault::LinkLost);
        // The switch left before the link went: not "nothing was sent".
        const Reply cut = lost.Call("PUT", "/api/v1/routing/A", R"({"input": 2})");
        QCOMPARE(cut.status, 504);
        QCOMPARE(cut.body.toObject().value("error").toString(), QStringLiteral("no-answer"));
        QVERIFY(cut.body.toObject().value("message").toString().contains("may have carried"));
        lost.Run(10);
        const qsizetype sentWhileDown = lost.link.sent.size();
        for (const char* path : {"/api/v1/routing", "/api/v1/status", "/api/v1/beep"}) {
            const auto reply = lost.Send("GET", path);
            QCOMPARE(reply->status, 503);
            QCOMPARE(reply->body.toObject().value("error").toString(), QStringLiteral("link-down"));
        }
        QCOMPARE(lost.service.Waiting(), 0);
        QCOMPARE(lost.link.sent.size(), sentWhileDown);

        ServiceBench silent(Transport::Tcp, LineFault::NoReply);
        QList<std::shared_ptr<Reply>> replies;
        for (const char* output : {"A", "B", "C", "D"})
            replies << silent.Send("PUT", QStringLiteral("/api/v1/routing/") + output,
                                   R"({"input": 2})");
        silent.Run(MatrixService::kMostQueueWaitMs + 10);
        QCOMPARE(replies[0]->status, 504);
        QCOMPARE(replies[1]->status, 504);
        QCOMPARE(replies[2]->status, 0);
        QCOMPARE(replies[3]->status, 503);
        QCOMPARE(replies[3]->body.toObject().value("error").toString(),
                 QStringLiteral("queue-timeout"));
        QVERIFY(!replies[3]->body.toObject().contains("result"));
        for (int ms = 0; ms < 30000 && replies[2]->status == 0; ms += 50)
            silent.Run(50);
        QCOMPARE(replies[2]->status, 504);
        const qsizetype sent = silent.link.sent.size();
        silent.Run(30000);
        QCOMPARE(silent.link.sent.size(), sent);
    }

    // A request behind one that got no answer starts as soon as that one is
    // answered: its own answer comes within its line time.
    void theRequestAfterATimeOutStartsAtOnce()
    {
        ServiceBench bench(Transport::Tcp, LineFault::NoReply);
        bench.link.sent.clear();
        const auto unanswered = bench.Send("PUT", "/api/v1/routing/A", R"({"input": 2})");
        const auto behind = bench.Send("PUT", "/api/v1/routing/B", R"({"input": 3})");
        // Sent and resent unanswered; the matrix answers again from then on.
        for (int ms = 0; ms < 30000 && bench.link.sent.size() < 2; ms += 50)
            bench.Run(50);
        QCOMPARE(bench.link.sent.size(), 2);
        bench.link.Mend();
        for (int ms = 0; ms < 30000 && unanswered->status == 0; ms += 50)
            bench.Run(50);
        QCOMPARE(unanswered->status, 504);
        // Time moves in steps of 50 ms: the switch behind went out in the
        // step that answered the first, and its answer takes 10 ms each way.
        bench.Run(50);
        QCOMPARE(behind->status, 200);
        QCOMPARE(bench.ModelRouting().value(1), 3);
    }

    // The status read over the serial link asks its first port as soon as
    // it starts: a pause before it is the window's, not the service's.
    void theStatusReadAsksAtOnce()
    {
        ServiceBench bench(Transport::Serial);
        bench.link.sent.clear();
        const auto status = bench.Send("GET", "/api/v1/status");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        QVERIFY(!bench.link.sent.isEmpty());
        QCOMPARE(bench.link.sent.first().bytes, Hex("A5 5B 01 04 01 00 00 00 00 00 00 00 FA"));
        bench.Run(1000);
        QCOMPARE(status->status, 200);
    }

    // The store's trouble is the store's: told as such without its file,
    // and routing by letters and numbers goes on without it.
    void aDamagedStoreIsToldAsSuch()
    {
        ServiceBench bench(Transport::Tcp);
        QFile file(bench.store.Path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{ damaged");
        file.close();
        QCOMPARE(bench.Call("PUT", "/api/v1/routing/B", R"({"input": 4})").status, 200);
        QCOMPARE(bench.Call("PUT", "/api/v1/routing", R"({"A": "3"})").status, 200);
        QCOMPARE(bench.ModelRouting(), (QList<int>{3, 4, 3, 4}));
        for (const auto& [method, path, body] : QList<std::tuple<QByteArray, QString, QByteArray>>{
                 {"PUT", "/api/v1/routing", R"({"Stage": 1})"},
                 {"GET", "/api/v1/names", {}},
                 {"PUT", "/api/v1/names/outputs/A", R"({"name": "Stage"})"},
                 {"GET", "/api/v1/scenes", {}},
                 {"POST", "/api/v1/scenes/Film/recall", {}}}) {
            const Reply reply = bench.Call(method, path, body);
            QCOMPARE(reply.status, 500);
            QCOMPARE(reply.body.toObject().value("error").toString(), QStringLiteral("store"));
            QVERIFY(!reply.body.toObject().value("message").toString().contains(bench.dir.path()));
        }
    }

    // Every change reaches every client, whoever made it, each event with
    // its id; a client back with the last id it saw gets what it missed,
    // or the state afresh when that is no longer kept.
    void everyChangeIsTold()
    {
        ServiceBench bench(Transport::Tcp);
        bench.TakeEvents();
        bench.Call("PUT", "/api/v1/names/inputs/2", R"({"name": "Blu-ray"})");
        bench.Call("PUT", "/api/v1/scenes/Film");
        bench.Call("DELETE", "/api/v1/scenes/Film");
        bench.Call("GET", "/api/v1/status");
        bench.Call("PUT", "/api/v1/beep", R"({"on": false})");
        bench.Call("PUT", "/api/v1/edid/1", R"({"preset": "1080p-hd"})");
        bench.Call("PUT", "/api/v1/routing/A", R"({"input": 2})");
        QList<quint64> ids;
        for (const QByteArray& message : bench.messages)
            ids << message.mid(4, message.indexOf('\n') - 4).toULongLong();
        QCOMPARE(bench.TakeEvents(),
                 (QStringList{"names", "routing", "scene-saved", "scene-deleted", "status", "beep",
                              "edid", "routing"}));
        // One after another, and never those of an earlier start.
        for (qsizetype at = 1; at < ids.size(); ++at)
            QCOMPARE(ids[at], ids[at - 1] + 1);
        QVERIFY(ids.first() > quint64(QDateTime::currentMSecsSinceEpoch() - 60000) * 1000);

        const auto follow = [&bench](quint64 lastSeen) {
            QList<QByteArray> got;
            bench.events.Add(
                [&got](const QByteArray& message) {
                    got << message;
                    return true;
                },
                lastSeen);
            return got;
        };
        const QList<QByteArray> missed = follow(ids[1]);
        QCOMPARE(missed.size(), 6);
        QVERIFY(missed.first().startsWith("id: " + QByteArray::number(ids[2]) +
                                          "\nevent: scene-saved\n"));
        QVERIFY(missed.last().contains("\"names\":{\"inputs\":{\"2\":\"Blu-ray\"}"));

        // An id this run never gave: one yet to come, or one of an earlier
        // run of the service, numbered from 1.
        for (const quint64 foreign : {ids.last() + 1000, quint64(4)}) {
            const QList<QByteArray> afresh = follow(foreign);
            QCOMPARE(afresh.size(), 1);
            QVERIFY(afresh.first().startsWith("id: " + QByteArray::number(ids.last()) +
                                              "\nevent: state\n"));
            QVERIFY(afresh.first().contains("\"routing\":{\"A\":2"));
        }
    }

    // A queue grown past its bound tells the newest request the matrix is
    // busy at once, and no other.
    void aFullQueueSaysBusy()
    {
        ServiceBench bench(Transport::Tcp, LineFault::NoReply);
        QList<std::shared_ptr<Reply>> replies;
        for (int i = 0; i <= MatrixService::kMostWaiting; ++i)
            replies << bench.Send("GET", "/api/v1/routing");
        QCOMPARE(replies.back()->status, 409);
        QCOMPARE(replies.front()->status, 0);
    }
};

QTEST_GUILESS_MAIN(TestMatrixService)
#include "tst_matrix_service.moc"
