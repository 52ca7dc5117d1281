/*
 * Checks the trace: that a bounded TraceRing drops its oldest records and counts them, what text
 * and topic TraceText and TopicOf give a record, and how recorded traffic reaches the listeners
 * and the recent ring. Made builds the records the table rows compare.
 */
#include "../support/HexFrames.h"

#include "Trace.h"

#include <QTest>

// Lets TraceRecord be a QTest data column and a QFETCH target.
Q_DECLARE_METATYPE(TraceRecord)

namespace {
// Only channel, kind and bytes are set; every other field keeps its default.
TraceRecord Made(TraceChannel channel, TraceKind kind, const QByteArray& bytes)
{
    TraceRecord record;
    record.channel = channel;
    record.kind = kind;
    record.bytes = bytes;
    return record;
}

// One switch frame, used as sent traffic in both the text rows and the listener test; its expected
// meaning is "route C <- 2".
const QByteArray kRouteC2 = Hex("A5 5B 02 03 02 00 03 00 00 00 00 00 F8");
} // namespace

class TestTrace : public QObject {
    Q_OBJECT
private slots:
    // The ring keeps its bound, oldest out first, and counts what it drops.
    void ringKeepsItsBoundAndCountsTheDropped()
    {
        // Capacity 3 with records "0" to "4" appended: "0" and "1" go out, "2" to "4" stay, and
        // two are counted as dropped. Clear resets both the size and the count.
        TraceRing ring(3);
        for (int i = 0; i < 5; ++i) {
            TraceRecord record;
            record.event = QString::number(i);
            ring.Append(record);
        }
        QCOMPARE(ring.Size(), 3);
        QCOMPARE(ring.Dropped(), 2);
        QCOMPARE(ring.At(0).event, QStringLiteral("2"));
        QCOMPARE(ring.At(2).event, QStringLiteral("4"));
        ring.Clear();
        QCOMPARE(ring.Size(), 0);
        QCOMPARE(ring.Dropped(), 0);
    }

    // What a record says beside the vocabulary's own words: blocks by their
    // size, checksums the page tests or not, events, datagrams, topics.
    void recordsSayWhatTheyAre_data()
    {
        QTest::addColumn<TraceRecord>("record");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("topic");
        QTest::newRow("switch sent")
            << Made(TraceChannel::Serial, TraceKind::Sent, kRouteC2)
            << "serial -> A5 5B 02 03 02 00 03 00 00 00 00 00 F8 route C <- 2"
            << int(TraceTopic::Routing);
        // The same fault in the checksum reads differently depending on checksumTested: plain
        // "checksum wrong" here, and with "(not tested for this reply)" in the next row.
        TraceRecord tested =
            Made(TraceChannel::Serial, TraceKind::Received, Corrupted(ReplyFrame({2, 3, 0, 0, 3})));
        tested.checksumTested = true;
        QTest::newRow("bad checksum, tested")
            << tested
            << "serial <- " + HexOf(tested.bytes) + " reply: switched output C, checksum wrong"
            << int(TraceTopic::Routing);
        const TraceRecord untested =
            Made(TraceChannel::Tcp, TraceKind::Received, Corrupted(ReplyFrame({1, 2, 4, 0, 4})));
        QTest::newRow("bad checksum, not tested")
            << untested
            << "tcp <- " + HexOf(untested.bytes) +
                   " reply: size 4x4, checksum wrong (not tested for this reply)"
            << int(TraceTopic::Device);
        // The contents are filler, so these two rows depend on the length: 257 bytes is labelled a
        // firmware packet and 290 bytes an EDID block.
        QTest::newRow("firmware packet")
            << Made(TraceChannel::Tcp, TraceKind::Sent, QByteArray(257, '\x01'))
            << "tcp -> " + HexOf(QByteArray(257, '\x01')) + " firmware packet, 257 bytes"
            << int(TraceTopic::Firmware);
        QTest::newRow("EDID block")
            << Made(TraceChannel::Serial, TraceKind::Sent, QByteArray(290, '\x00'))
            << "serial -> " + HexOf(QByteArray(290, '\x00')) + " EDID block, 290 bytes"
            << int(TraceTopic::Edid);
        QTest::newRow("standby") << Made(TraceChannel::Tcp, TraceKind::Received,
                                         ReplyFrame({0x88, 0x88}))
                                 << "tcp <- " + HexOf(ReplyFrame({0x88, 0x88})) + " reply: standby"
                                 << int(TraceTopic::Standby);
        TraceRecord event = Made(TraceChannel::Tcp, TraceKind::Event, {});
        event.event = QStringLiteral("resend");
        QTest::newRow("event") << event << "tcp -- resend" << int(TraceTopic::Link);
        // A one-byte UDP record on port 30600 reads as a search; its hex is 61, the byte of 'a'.
        TraceRecord search = Made(TraceChannel::Udp, TraceKind::Sent, QByteArray(1, 'a'));
        search.port = 30600;
        QTest::newRow("search") << search << "udp -> 61 search" << int(TraceTopic::Network);
    }
    void recordsSayWhatTheyAre()
    {
        QFETCH(TraceRecord, record);
        QFETCH(QString, line);
        QFETCH(int, topic);
        QCOMPARE(TraceText(record), line);
        QCOMPARE(int(TopicOf(record)), topic);
    }

    // Every record goes to the recent ring, bounded, and to each listener
    // while it listens; nothing needs the trace to be switched on.
    void recordsReachTheRingAndTheListeners()
    {
        QList<TraceRecord> heard;
        // The returned id is what StopListeningToTrace takes to remove this listener.
        const int id = ListenToTrace([&heard](const TraceRecord& record) { heard << record; });
        TraceSent(Transport::Serial, kRouteC2);
        TraceLink(Transport::Tcp, QStringLiteral("lost: reset by peer"));
        StopListeningToTrace(id);
        // Sent after the listener stopped, so heard stays at two while the ring gets all three
        // records.
        TraceSent(Transport::Serial, kRouteC2);
        QCOMPARE(heard.size(), 2);
        QCOMPARE(MeaningOf(heard[0]), QStringLiteral("route C <- 2"));
        QCOMPARE(heard[1].kind, TraceKind::Event);
        QVERIFY(heard[1].wallMs > 0);
        QVERIFY(heard[0].steadyMs <= heard[1].steadyMs);

        QCOMPARE(RecentTrace().Size(), 3);
        // Adding the ring's full capacity on top of the three pushes out exactly those three, so
        // Size stays at the bound and Dropped is 3.
        for (int i = 0; i < kRecentTraceRecords; ++i)
            TraceLink(Transport::Serial, QStringLiteral("opened"));
        QCOMPARE(RecentTrace().Size(), kRecentTraceRecords);
        QCOMPARE(RecentTrace().Dropped(), 3);
    }
};

QTEST_GUILESS_MAIN(TestTrace)
#include "tst_trace.moc"
