/*
 * Drives UpgradePage and its FirmwareEngine over a fake TCP link and a test clock, checking the
 * firmware upgrade protocol frame by frame. UpgradeFixture writes a scrambled image to a temporary
 * file, loads it, and lists every frame the engine sends. Each test presses the Upgrade button,
 * feeds replies with FeedTcp and advances the clock to reach pacing delays and time-outs. The
 * tests cover the device query chain, a two-part write with reboot polling, the part 1 handshake,
 * one resend then failure, refusals, unusable files and standby. They also check that the button
 * and tab changes are locked while an upgrade runs and freed when it ends.
 */
#include "../support/HexFrames.h"
#include "../support/OddFiles.h"
#include "../support/PageFixture.h"
#include "EngineAccess.h"

#include "UpgradePage.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray Upgrade(std::initializer_list<int> bytes2to11)
{
    // Sent frames and fed frames are built the same way, so they compare byte for byte.
    return ReplyFrame(bytes2to11);
}
// The header the engine sends before a packet that is not a part's last one. In
// twoPartImageIsWritten it comes before packets 0 and 1.
QByteArray Header(int part, int index)
{
    return Upgrade({0x20, part, 0xAA, 0x00, 0x00, 0x01, 0x01, 0x00, index});
}
// The header before a part's final packet, for example packet 2 of the 600-byte part below. Its
// values differ from Header's at the third, fifth and sixth positions.
QByteArray LastHeader(int part, int index)
{
    return Upgrade({0x20, part, 0x56, 0x00, 0xFE, 0x00, 0x01, 0x00, index});
}
// The device's acknowledgement of packet `index`. It differs from Header only in its third value,
// which is 00 instead of AA.
QByteArray Ack(int part, int index)
{
    return Upgrade({0x20, part, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, index});
}
// The reply that ends a part. After it, the engine starts polling with kDeviceQuery.
QByteArray Complete(int part)
{
    return Upgrade({0x20, part, 0x00, 0x00, 0xFE, 0x00, 0x01});
}
// Sent when the page is activated, and every 3000 ms while the engine waits for a reboot.
const QByteArray kDeviceQuery = Upgrade({0x01, 0x01});
// Per rebootPollRunsOut, this exact reply is the only one that ends the reboot poll.
const QByteArray kDeviceBack = Upgrade({0x01, 0x01, 0x01, 0x00});

// An image as it is on disk: `parts` descrambled, then scrambled.
QByteArray FirmwareFile(const QByteArray& image)
{
    const std::vector<std::uint8_t> bytes(image.begin(), image.end());
    // Scrambling is its own inverse (see tst_firmware_image), so one pass turns the plain image
    // into its on-disk form.
    return AsByteView(ScrambleFirmware(bytes)).toByteArray();
}
QByteArray Counting(int length)
{
    // Holds byte values 0 to 250 in repeating order. After A3 always comes A4, and after A4 comes
    // A5, so no part marker (A3 or A4 followed by 5B or 5C) ever appears inside the data.
    QByteArray data;
    for (int i = 0; i < length; ++i)
        data += char(i % 251);
    return data;
}

struct UpgradeFixture : PageFixture {
    // Declared before `engine`, because the reference is taken from the page and members are built
    // in declaration order.
    UpgradePage page{context};
    FirmwareEngine& engine = page.Engine();
    QTemporaryDir dir;

    UpgradeFixture()
    {
        ConnectLink(Transport::Tcp);
        // Makes the engine the link's receiver, so FeedTcp replies reach it directly.
        link.SetReceiver(&engine);
    }
    void Load(const QByteArray& image)
    {
        // The file name is fixed, so a second Load overwrites the first file before the engine
        // reads it.
        const QString path = dir.filePath(QStringLiteral("matrix.fw"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(FirmwareFile(image));
        file.close();
        // The image is loaded by path, so the engine's file reading and descrambling run as they
        // would for a user's file.
        engine.LoadFirmwareFile(path);
    }
    QList<QByteArray> Sent() const
    {
        // Keeps only the bytes of each sent record, so the result compares against Upgrade(...)
        // frames.
        QList<QByteArray> frames;
        for (const auto& each : link.sent)
            frames << each.bytes;
        return frames;
    }
    QString Messages() const { return page.Messages().toPlainText(); }
    void Press() { QTest::mouseClick(&page.UpgradeButton(), Qt::LeftButton); }
    // Runs part 2 of `image` up to its last acknowledgement.
    void WritePartTwo(int packets)
    {
        Press();
        // The go-ahead for part 2's start. The engine answers at once with the header for packet
        // 0.
        link.FeedTcp(Upgrade({0x20, 0x02, 0xAA}));
        for (int k = 0; k < packets; ++k) {
            // The first packet goes out 200 ms after its header and later ones 100 ms after
            // theirs. With packets == 0 the loop does nothing, so header 0 is sent and packet 0
            // still waits.
            clock.Advance(k == 0 ? 200 : 100);
            link.FeedTcp(Ack(2, k));
        }
    }
};

} // namespace

class TestUpgradePage : public QObject {
    Q_OBJECT
private slots:
    void deviceInformation()
    {
        UpgradeFixture f;
        f.page.ActivatePage();
        QCOMPARE(f.Sent(), QList<QByteArray>{kDeviceQuery});
        // Each reply to a query makes the engine send the next query, so the three queries go out
        // one at a time.
        f.link.FeedTcp(Upgrade({0x01, 0x01, 0x02}));
        QCOMPARE(f.Sent().last(), Upgrade({0x01, 0x02}));
        f.link.FeedTcp(Upgrade({0x01, 0x02, 0x04, 0x00, 0x04}));
        QCOMPARE(f.Sent().last(), Upgrade({0x01, 0x03}));
        f.link.FeedTcp(Upgrade({0x01, 0x03, 0x01, 0x00, 0x05}));
        // After the third reply the description shows what the replies gave, and nothing is logged
        // for this size.
        QCOMPARE(f.page.DeviceDescription().text(),
                 QStringLiteral("Device: HDBT MATRIX 4x4          Version: 1.5"));
        QVERIFY(f.Messages().isEmpty());

        // A bigger matrix is said to be bigger than the Matrix page shows.
        f.page.ActivatePage();
        // Activating again restarts the chain. Here the replies are fed without checking the
        // queries between them.
        f.link.FeedTcp(Upgrade({0x01, 0x01, 0x01}));
        f.link.FeedTcp(Upgrade({0x01, 0x02, 0x08, 0x00, 0x08}));
        f.link.FeedTcp(Upgrade({0x01, 0x03, 0x01, 0x00, 0x05}));
        QCOMPARE(f.page.DeviceDescription().text(),
                 QStringLiteral("Device: HDMI MATRIX 8x8          Version: 1.5"));
        QVERIFY2(f.Messages().contains(QStringLiteral("This matrix is 8x8; the Matrix page shows "
                                                      "inputs 1-4 and outputs A-D.")),
                 qPrintable(f.Messages()));
    }

    // Part 2: start, go-ahead, packets paced 200 and 100 ms after their
    // headers, one in flight, the last with its own header, then the reboot.
    void twoPartImageIsWritten()
    {
        UpgradeFixture f;
        // 600 bytes = 2 × 256 + 88, so part 2 is written as packets 0, 1 and 2.
        const QByteArray part2 = Counting(600);
        const QByteArray part3 = Counting(10);
        // The A3 5C marker ends part 2 and starts part 3's 10 data bytes.
        f.Load(Hex("A4 5B") + part2 + Hex("A3 5C") + part3);
        f.Press();
        // Until the device answers, only the start command goes out.
        QCOMPARE(f.Sent(), QList<QByteArray>{Upgrade({0x20, 0x02, 0x01})});
        QVERIFY(!f.page.UpgradeButton().isEnabled());
        QVERIFY(!f.page.AllowsTabChange());
        QVERIFY(f.Messages().contains(QStringLiteral("Upgrading Part_2.1.0.0...")));
        // The progress maximum is the part's data length, which leaves out the 2-byte marker.
        QCOMPARE(f.page.Progress().maximum(), 600);

        f.link.FeedTcp(Upgrade({0x20, 0x02, 0xAA}));
        QCOMPARE(f.Sent().last(), Header(2, 0));
        f.clock.Advance(199);
        QCOMPARE(f.Sent().size(), 2);
        f.clock.Advance(1);
        // A packet is 257 bytes: a checksum byte, then 256 data bytes, which is why the data
        // comparison starts at offset 1.
        QCOMPARE(f.Sent().last().size(), 257);
        QCOMPARE(f.Sent().last().mid(1, 256), part2.left(256));
        f.link.FeedTcp(Ack(2, 0));
        // An acknowledgement brings the next header at once. The packet itself waits on the clock.
        QCOMPARE(f.Sent().last(), Header(2, 1));
        f.clock.Advance(99);
        // The frames so far are start, header 0, packet 0 and header 1. Packet 1 is not yet sent
        // 99 ms after its header.
        QCOMPARE(f.Sent().size(), 4);
        f.clock.Advance(1);
        f.link.FeedTcp(Ack(2, 1));
        QCOMPARE(f.Sent().last(), LastHeader(2, 2));
        f.clock.Advance(100);
        // The last packet holds part 2's remaining 88 bytes and then the bytes after them in the
        // image, here the A3 5C marker of part 3: 88 + 2 = 90.
        QCOMPARE(f.Sent().last().mid(1, 90), part2.mid(512) + Hex("A3 5C"));
        // Progress is full once the last packet is sent, before it is acknowledged.
        QCOMPARE(f.page.Progress().value(), 600);
        f.link.FeedTcp(Ack(2, 2));
        f.link.FeedTcp(Complete(2));
        // After the completion the engine logs the reboot and starts polling with the device
        // query.
        QCOMPARE(f.Sent().last(), kDeviceQuery);
        QVERIFY(f.Messages().contains(QStringLiteral("Part_2.1.0.0 upgrading complete")));
        QVERIFY(f.Messages().contains(QStringLiteral("System rebooting,Please wait...")));

        f.clock.Advance(3000);
        // With no answer, the poll is sent again after 3000 ms.
        QCOMPARE(f.Sent().last(), kDeviceQuery); // polled again
        f.link.FeedTcp(kDeviceBack);
        QVERIFY(f.Messages().contains(QStringLiteral("System reboot ok")));
        // Part 3 is started with part 2's command and goes ahead on 20 02 FE.
        QCOMPARE(f.Sent().last(), Upgrade({0x20, 0x02, 0x03}));
        // Part 3's go-ahead is 20 02 FE, not AA. After it the header for packet 0 goes out as it
        // did for part 2.
        f.link.FeedTcp(Upgrade({0x20, 0x02, 0xFE}));
        QCOMPARE(f.Sent().last(), Header(3, 0));
        f.clock.Advance(200);
        f.link.FeedTcp(Ack(3, 0));
        f.link.FeedTcp(Complete(3));
        f.clock.Advance(3000);
        f.link.FeedTcp(kDeviceBack);
        QVERIFY(f.Messages().endsWith(QStringLiteral("Firmware upgrade Successfully\n")));
        QVERIFY(f.page.UpgradeButton().isEnabled());
        QVERIFY(f.page.AllowsTabChange());
        // A minute later still no popup, so no time-out is left running after success.
        f.clock.Advance(60000);
        QVERIFY(!f.messageShown());
    }

    void partOneHandshake()
    {
        UpgradeFixture f;
        f.Load(Hex("A5 5A") + Counting(100));
        f.Press();
        QCOMPARE(f.Sent(), QList<QByteArray>{Upgrade({0x20, 0x01, 0x01})});
        // For part 1 the go-ahead starts a handshake, which only then leads to the first header.
        f.link.FeedTcp(Upgrade({0x20, 0x01, 0xAA}));
        f.clock.Advance(199);
        QCOMPARE(f.Sent().size(), 1);
        f.clock.Advance(1);
        // 200 ms after the go-ahead the engine sends 20 01 80. Each 20 01 00 reply moves it one
        // step on.
        QCOMPARE(f.Sent().last(), Upgrade({0x20, 0x01, 0x80}));
        f.link.FeedTcp(Upgrade({0x20, 0x01, 0x00}));
        QCOMPARE(f.Sent().last(), Upgrade({0x20, 0x01, 0x10}));
        // Unanswered, the confirmation is asked for again after 4 s.
        f.clock.Advance(4000);
        QCOMPARE(f.Sent().last(), Upgrade({0x20, 0x01, 0x10}));
        // The frames are start, 80, 10, and 10 again. There is no third 10 inside these 4000 ms.
        QCOMPARE(f.Sent().size(), 4);
        f.link.FeedTcp(Upgrade({0x20, 0x01, 0x00}));
        QCOMPARE(f.Sent().last(), Header(1, 0));
        f.clock.Advance(200);
        // After the handshake, part 1's packets use the same header and 200 ms pacing as part 2's.
        QCOMPARE(f.Sent().last().size(), 257);
    }

    // A lost acknowledgement: header and packet go again once; a second
    // loss ends the upgrade.
    void unacknowledgedPacketIsResentOnceThenFails()
    {
        UpgradeFixture f;
        f.Load(Hex("A4 5B") + Counting(300));
        f.Press();
        f.link.FeedTcp(Upgrade({0x20, 0x02, 0xAA}));
        f.clock.Advance(200);
        // Packet 0 as first sent. The resend must match it exactly.
        const QByteArray packet = f.Sent().last();
        f.clock.Advance(6999);
        // 6999 ms after the packet there is still nothing new: start, header and packet only.
        QCOMPARE(f.Sent().size(), 3);
        f.clock.Advance(1);
        // At 7000 ms without an acknowledgement, header 0 and the same packet go out once more.
        QCOMPARE(f.Sent().mid(3), (QList<QByteArray>{Header(2, 0), packet}));
        f.clock.Advance(6999);
        QVERIFY(!f.messageShown());
        f.clock.Advance(1);
        // A second 7000 ms with no acknowledgement ends the upgrade and shows a popup.
        QCOMPARE(f.messageText(), QStringLiteral("Time out!"));
        QVERIFY(f.Messages().contains(QStringLiteral("Upgrading Part_2.1.0.0 failed")));
        QVERIFY(f.page.UpgradeButton().isEnabled());
        QVERIFY(f.page.AllowsTabChange());
        // Five frames in all, so there is no third attempt.
        QCOMPARE(f.Sent().size(), 5);
    }

    // Only 01 01 01 00 says the matrix is back: 01 01 02 00 lets the poll run
    // out after eight tries and 24 s.
    void rebootPollRunsOut()
    {
        UpgradeFixture f;
        f.Load(Hex("A4 5B") + Counting(100));
        // 100 bytes fit one packet, so acknowledging packet 0 leaves only the completion to come.
        f.WritePartTwo(1);
        f.link.FeedTcp(Complete(2));
        // The completion sent the first query. Seven more at 3000 ms steps, each answered with a
        // reply that does not match, make eight.
        for (int poll = 1; poll < 8; ++poll) {
            f.clock.Advance(3000);
            f.link.FeedTcp(Upgrade({0x01, 0x01, 0x02, 0x00}));
        }
        int polls = 0;
        for (const QByteArray& frame : f.Sent())
            polls += frame == kDeviceQuery;
        QCOMPARE(polls, 8);
        QVERIFY(!f.messageShown());
        // 3000 ms after the eighth query the poll gives up: 8 × 3000 = 24 s.
        f.clock.Advance(3000);
        QCOMPARE(f.messageText(), QStringLiteral("Time out!"));
        QVERIFY(f.Messages().contains(QStringLiteral("Write to Part_1.1.0.0 failed")));
        QVERIFY(f.page.AllowsTabChange());
    }

    // The last packet acknowledged but no completion: the upgrade ends.
    void missingCompletionEnds()
    {
        UpgradeFixture f;
        f.Load(Hex("A4 5B") + Counting(100));
        f.WritePartTwo(1);
        // 8000 ms after the last acknowledgement with no completion, the upgrade times out.
        f.clock.Advance(8000);
        QCOMPARE(f.messageText(), QStringLiteral("Time out!"));
        QVERIFY(f.page.AllowsTabChange());
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QByteArray>("refusal");
        QTest::addColumn<QString>("popup");
        QTest::addColumn<QString>("messages");
        // A 44 reply to the start command refuses the part. Part 1's refusal shows a popup, while
        // part 2's is only logged, so its popup column is empty.
        QTest::newRow("part 1") << Hex("A5 5A 00") << Upgrade({0x20, 0x01, 0x44})
                                << "Write to Part_1.1.0.0 failed!"
                                << "Write to Part_1.1.0.0 failed";
        QTest::newRow("part 2") << Hex("A4 5B 00") << Upgrade({0x20, 0x02, 0x44}) << ""
                                << "Write to Part_2.1.0.0 failed";
    }
    void refusals()
    {
        QFETCH(QByteArray, image);
        QFETCH(QByteArray, refusal);
        QFETCH(QString, popup);
        QFETCH(QString, messages);
        UpgradeFixture f;
        f.Load(image);
        f.Press();
        f.link.FeedTcp(refusal);
        // An empty string stands for "no popup", so both rows compare with one expression.
        QCOMPARE(f.messageShown() ? f.messageText() : QString(), popup);
        QVERIFY(f.Messages().contains(messages));
        QVERIFY(f.page.UpgradeButton().isEnabled());
        QVERIFY(f.page.AllowsTabChange());
        f.clock.Advance(60000);
        // Only the start command was ever sent, and a minute later no timer has sent more.
        QCOMPARE(f.Sent().size(), 1);
    }

    void nothingToWrite_data()
    {
        QTest::addColumn<QByteArray>("image"); // empty: no file loaded
        QTest::newRow("no file") << QByteArray();
        // No known part marker, so PartAt finds part 0 and there is nothing to write.
        QTest::newRow("unknown marker") << Hex("12 34 56");
        // A one-byte index cannot number a 258th packet.
        QTest::newRow("part of 258 packets") << Hex("A4 5B") + Counting(65792);
    }
    void nothingToWrite()
    {
        QFETCH(QByteArray, image);
        UpgradeFixture f;
        if (!image.isEmpty())
            f.Load(image);
        f.Press();
        QCOMPARE(f.messageText(), QStringLiteral("Upgrade failed!"));
        // The refusal comes before any frame is sent.
        QVERIFY(f.Sent().isEmpty());
        QVERIFY(f.page.AllowsTabChange());
        QVERIFY(f.page.UpgradeButton().isEnabled());
    }

    // A new file replaces all of the old image; files the image cannot hold
    // are refused and the old one stays.
    void loadingReplacesTheWholeImage()
    {
        UpgradeFixture f;
        // The second, shorter file is loaded over the first.
        f.Load(Hex("A4 5B") + QByteArray(300, char(0x11)));
        f.Load(Hex("A4 5B") + QByteArray(10, char(0x22)));
        // 12 = 2 marker bytes + 10 data bytes, so nothing of the 302-byte image remains.
        QCOMPARE(f.engine.Firmware().image.size(), std::size_t(12));
        f.WritePartTwo(0);
        f.clock.Advance(200);
        // Packet 0 holds the 10 new bytes and then zeros, not the old 0x11 bytes.
        QCOMPARE(f.Sent().last().mid(1), QByteArray(10, char(0x22)) + QByteArray(246, '\0'));

        UpgradeFixture g;
        g.Load(Hex("A4 5B 01"));
        const QString empty = g.dir.filePath(QStringLiteral("empty.fw"));
        // Creates an empty file. The temporary QFile closes when it is destroyed at the end of the
        // statement.
        QFile(empty).open(QIODevice::WriteOnly);
        g.engine.LoadFirmwareFile(empty);
        QVERIFY(g.messageShown());
        // The empty file is refused with a popup, and the 3-byte image loaded before stays.
        QCOMPARE(g.engine.Firmware().image.size(), std::size_t(3));
        const QString big = g.dir.filePath(QStringLiteral("big.fw"));
        QFile file(big);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(200001, '\0'));
        file.close();
        g.engine.LoadFirmwareFile(big);
        // A 200001-byte file is refused as well, and the image is still the old 3 bytes.
        QCOMPARE(g.engine.Firmware().image.size(), std::size_t(3));
    }

    // AddOddFiles supplies the kind and problem columns read below.
    void noFileToReadIsRefusedAtOnce_data() { AddOddFiles(); }
    void noFileToReadIsRefusedAtOnce()
    {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        UpgradeFixture f;
        const QString path = OddFile(f.dir, kind);
        f.engine.LoadFirmwareFile(path);
        QCOMPARE(f.messageText(), QStringLiteral("This file is no firmware the matrix can take."));
        // The log holds exactly one line: the path, then the problem.
        QCOMPARE(f.Messages(), QStringLiteral("%1: %2\n").arg(path, problem));
        QVERIFY(f.engine.Firmware().image.empty());
    }

    // Standby ends the upgrade and lets the operator try again.
    void standbyEndsTheUpgrade()
    {
        UpgradeFixture f;
        EngineAccess::Firmware(f.engine).refreshSent = true;
        f.Load(Hex("A4 5B") + Counting(300));
        f.Press();
        QVERIFY(!f.page.UpgradeButton().isEnabled());
        // 88 88 in the command bytes makes this the standby frame that IsStandbyFrame recognises.
        f.link.FeedTcp(ReplyFrame({0x88, 0x88}));
        QCOMPARE(f.messageText(), QStringLiteral("Matrix is in standby mode!"));
        QVERIFY(f.page.UpgradeButton().isEnabled());
        QVERIFY(f.page.AllowsTabChange());
        f.clock.Advance(60000);
        // Only the start command went out, and no timer sends anything afterwards.
        QCOMPARE(f.Sent().size(), 1);
    }

    // Part 4 has no reply of its own: its start ends in a time-out.
    void partFourEnds()
    {
        UpgradeFixture f;
        // A2 5D marks part 4 (see tst_firmware_image).
        f.Load(Hex("A2 5D 01 02"));
        f.Press();
        QCOMPARE(f.Sent(), QList<QByteArray>{Upgrade({0x20, 0x04, 0x01})});
        // The test waits 6000 ms for the time-out.
        f.clock.Advance(6000);
        QCOMPARE(f.messageText(), QStringLiteral("Time out!"));
        QVERIFY(f.page.AllowsTabChange());
    }

    // Over TCP the upgrade's replies count only after the Upgrade button
    // since the page was shown.
    void tcpRepliesNeedTheButton()
    {
        UpgradeFixture f;
        f.Load(Hex("A4 5B") + Counting(300));
        f.Press();
        // Showing the page after the press means the go-ahead below is ignored, so only the start
        // command stays in the sent list.
        f.page.OnPageShown(PageId::Upgrade);
        f.link.FeedTcp(Upgrade({0x20, 0x02, 0xAA}));
        QCOMPARE(f.Sent().size(), 1);
    }
};

QTEST_MAIN(TestUpgradePage)
#include "tst_upgrade_page.moc"
