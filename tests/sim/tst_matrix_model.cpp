/*
 * Unit tests drive a MatrixModel directly, feeding it raw bytes together with a clock value the
 * caller chooses and reading back the reply frames it returns, with no sockets or processes
 * involved. Helpers build sealed command frames from hex bodies and reduce replies to their
 * uppercase hex body, or to a "bad frame" marker. Other helpers build EDID blocks and firmware
 * packets whose bytes sum to 0 mod 256. Each test constructs its own model, so state carries over
 * only within one test. Faults are planned through ApplyControlLine or by writing model.Faults()
 * directly, and the last test runs ReplyShaper alone on a FaultPlan that it uses up.
 */
#include "../support/HexFrames.h"
#include "ControlCommand.h"
#include "MatrixModel.h"
#include "ReplyShaper.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// Every model in these tests is built with this MAC and address; searchAndConfiguration checks
// that both come back in the search answer.
const MacAddress kMac{0x02, 0x4D, 0x58, 0x53, 0x00, 0x01};
const Ipv4Address kIp{127, 0, 0, 1};

QByteArray ToBytes(const Bytes& bytes)
{
    return AsByteView(bytes).toByteArray();
}

// A command frame from bytes 2..11 given in hex.
QByteArray Command(const QByteArray& body)
{
    // The lambda builds and seals the frame in place before BytesOf turns it into a QByteArray;
    // callers pass short bodies such as "02 01 03" as well as full ten-byte ones.
    return BytesOf([&] {
        CommandFrame frame = FrameOf(Hex("A5 5B") + QByteArray::fromHex(body));
        SealFrame(frame);
        return frame;
    }());
}

// Feeds the bytes to the model's own input path at clock now and collects the replies in the order
// Receive returns them. An empty list means these bytes drew no reply, either because a frame is
// still incomplete or because the model answered nothing.
QList<QByteArray> Send(MatrixModel& model, const QByteArray& bytes, std::int64_t now = 0)
{
    QList<QByteArray> replies;
    for (const Bytes& reply : model.Receive(AsBytes(bytes), now))
        replies << ToBytes(reply);
    return replies;
}

// Bytes 2..11 of each reply, checking that each is a sealed frame.
QStringList Bodies(const QList<QByteArray>& replies)
{
    QStringList bodies;
    for (const QByteArray& reply : replies) {
        const CommandFrame frame = FrameOf(reply);
        // A reply that is not exactly 13 bytes, lacks the header or fails its check is kept as a
        // "bad frame" entry with its full hex. A QCOMPARE against expected bodies then fails and
        // shows the bytes that arrived.
        if (reply.size() != 13 || !HasFrameHeader(frame) || !IsFrameIntact(frame))
            bodies << QStringLiteral("bad frame ") + reply.toHex(' ');
        else
            bodies << QString::fromLatin1(reply.mid(2, 10).toHex(' ').toUpper());
    }
    return bodies;
}

// Returns 256 bytes: a base block with the fixed eight-byte header and byte 126 as the extension
// count, plus a second 128-byte block when asked for one. All other bytes stay zero.
QByteArray ValidEdid(bool withExtension)
{
    QByteArray edid(256, 0);
    const QByteArray header = Hex("00 FF FF FF FF FF FF 00");
    edid.replace(0, 8, header);
    edid[8] = 0x12;
    edid[126] = withExtension ? 1 : 0;
    // Sets the last byte of the 128-byte block that starts at from, so that the block's bytes sum
    // to 0 mod 256. For example, a sum of 752 gives 752 % 256 = 240, so the byte becomes 16 and
    // the total becomes 768. A sum already divisible by 256 gives (256 - 0) % 256 = 0, not 256.
    auto seal = [&](int from) {
        unsigned sum = 0;
        for (int i = from; i < from + 127; ++i)
            sum += static_cast<std::uint8_t>(edid[i]);
        edid[from + 127] = static_cast<char>((256 - sum % 256) % 256);
    };
    // The base block is sealed only after byte 126 is set, because the extension count is part of
    // its sum.
    seal(0);
    // Without an extension, bytes 128..255 stay zero, but they are still part of the 256 bytes the
    // download sends.
    if (withExtension) {
        edid[128] = 0x02;
        seal(128);
    }
    return edid;
}

// Builds a 257-byte firmware packet: byte 0 is a checksum and bytes 1..256 hold the data, cut to
// 256 bytes or zero-padded. Byte 0 makes all 257 bytes sum to 0 mod 256. For example, data summing
// to 300 gives 300 % 256 = 44 and a checksum of 212.
QByteArray Packet(const QByteArray& data)
{
    QByteArray packet(257, 0);
    packet.replace(1, qMin<qsizetype>(256, data.size()), data.left(256));
    unsigned sum = 0;
    for (int i = 1; i < 257; ++i)
        sum += static_cast<std::uint8_t>(packet[i]);
    packet[0] = static_cast<char>((256 - sum % 256) % 256);
    return packet;
}

} // namespace

class TestMatrixModel : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a command body with the reply bodies expected from a fresh model, so the
    // replies show its default state. An empty list means no reply at all, as for an unknown
    // command, output 0, or part 4 of an upgrade.
    void answersEveryCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("replies");
        auto row = [](const char* name, const char* command, QStringList replies) {
            QTest::newRow(name) << QString::fromLatin1(command) << replies;
        };
        row("device type", "01 01 00 00 00 00 00 00 00 00", {"01 01 01 00 00 00 00 00 00 00"});
        row("device size", "01 02 00 00 00 00 00 00 00 00", {"01 02 04 00 04 00 00 00 00 00"});
        row("firmware version", "01 03 00 00 00 00 00 00 00 00", {"01 03 01 00 02 00 00 00 00 00"});
        row("input 2 state", "01 04 02 00 00 00 00 00 00 00", {"01 04 02 00 01 00 00 00 00 00"});
        row("output 4 state", "01 05 04 00 00 00 00 00 00 00", {"01 05 04 00 01 00 00 00 00 00"});
        row("output 6 not connected", "01 05 06 00 00 00 00 00 00 00",
            {"01 05 06 00 FF 00 00 00 00 00"});
        row("IR state", "01 0A 00 00 00 00 00 00 00 00", {"01 0A 00 00 00 00 00 00 00 00"});
        row("beep state", "01 0B 00 00 00 00 00 00 00 00", {"01 0B 00 00 00 00 00 00 00 00"});
        row("EDID status input 3", "01 0C 03 00 00 00 00 00 00 00",
            {"01 0C 03 00 03 00 00 00 00 00"});
        row("routing of output 3", "02 01 03 00 00 00 00 00 00 00",
            {"02 01 03 00 03 00 00 00 00 00"});
        row("switch 2 to output 3", "02 03 02 00 03 00 00 00 00 00",
            {"02 03 00 00 03 00 00 00 00 00"});
        row("preset 5 on all", "03 01 05 F0 00 00 00 00 00 00", {"03 01 00 00 00 00 00 00 00 00"});
        row("preset 7 on input 2", "03 02 07 F0 02 00 00 00 00 00",
            {"03 02 00 00 02 00 00 00 00 00"});
        row("copy output B to all", "03 03 02 00 00 00 00 00 00 00",
            {"03 03 00 00 00 00 00 00 00 00"});
        row("copy output A to input 4", "03 04 01 00 04 00 00 00 00 00",
            {"03 04 00 00 04 00 00 00 00 00"});
        row("download to all", "03 06 FE F0 00 00 00 00 00 00", {"03 06 AA 00 00 00 00 00 00 00"});
        row("download to input 2", "03 07 02 F0 00 00 00 00 00 00",
            {"03 07 AA 00 00 00 00 00 00 00"});
        row("EDID preparation", "03 08 F0 00 00 00 00 00 00 00", {"03 08 00 00 00 00 00 00 00 00"});
        row("default EDID all", "03 09 FE 00 00 00 00 00 00 00", {"03 09 00 00 00 00 00 00 00 00"});
        row("default EDID input 1", "03 0A 01 00 00 00 00 00 00 00",
            {"03 0A 01 00 00 00 00 00 00 00"});
        row("EDID setting", "03 0B 00 00 00 00 00 00 00 00", {"03 0B 00 00 00 00 00 00 00 00"});
        row("beep off", "06 01 F0 00 00 00 00 00 00 00", {"06 01 00 00 00 00 00 00 00 00"});
        row("beep on", "06 01 0F 00 00 00 00 00 00 00", {"06 01 00 00 00 00 00 00 00 00"});
        row("start part 1", "20 01 01 00 00 00 00 00 00 00", {"20 01 AA 00 00 00 00 00 00 00"});
        row("handshake 80", "20 01 80 00 00 00 00 00 00 00", {"20 01 00 00 00 00 00 00 00 00"});
        row("handshake 10", "20 01 10 00 00 00 00 00 00 00", {"20 01 00 00 00 00 00 00 00 00"});
        row("start part 2", "20 02 01 00 00 00 00 00 00 00", {"20 02 AA 00 00 00 00 00 00 00"});
        row("start part 3", "20 02 03 00 00 00 00 00 00 00", {"20 02 FE 00 00 00 00 00 00 00"});
        row("start part 4 has no answer", "20 04 01 00 00 00 00 00 00 00", {});
        row("unknown command ignored", "07 07 00 00 00 00 00 00 00 00", {});
        row("output 0 ignored", "02 01 00 00 00 00 00 00 00 00", {});
    }
    void answersEveryCommand()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, replies);
        // A new model for each row keeps one row's switch, preset or beep command from changing
        // what a later row queries.
        MatrixModel model(kMac, kIp);
        QCOMPARE(Bodies(Send(model, Command(command.toLatin1()))), replies);
    }

    // Commands change state that later queries on the same model read back. After the switch,
    // output 3 reports input 2 instead of the 03 a fresh model gives, and after beep off the beep
    // state reads FF instead of 00.
    void stateFollowsCommands()
    {
        MatrixModel model(kMac, kIp);
        Send(model, Command("02 03 02 00 03"));
        Send(model, Command("03 02 07 F0 02"));
        Send(model, Command("03 04 02 00 04"));
        Send(model, Command("06 01 F0"));
        QCOMPARE(Bodies(Send(model, Command("02 01 03"))),
                 QStringList{"02 01 03 00 02 00 00 00 00 00"});
        QCOMPARE(Bodies(Send(model, Command("01 0C 02"))),
                 QStringList{"01 0C 02 00 06 00 00 00 00 00"});
        QCOMPARE(Bodies(Send(model, Command("01 0C 04"))),
                 QStringList{"01 0C 04 00 10 00 00 00 00 00"});
        QCOMPARE(Bodies(Send(model, Command("01 0B"))),
                 QStringList{"01 0B 00 00 FF 00 00 00 00 00"});
    }

    void commandsFramedAnyhowAreAnswered()
    {
        MatrixModel model(kMac, kIp);
        // Two frames with three stray bytes between them, one of which is the header byte A5,
        // arrive as a first call of 5 bytes and a second call with the rest. Both frames must
        // still be answered: the first is completed across calls, and the stray A5 does not
        // swallow the second.
        const QByteArray two = Command("02 01 01") + Hex("00 A5 11") + Command("02 01 02");
        QList<QByteArray> replies = Send(model, two.left(5));
        replies += Send(model, two.mid(5));
        QCOMPARE(Bodies(replies),
                 (QStringList{"02 01 01 00 01 00 00 00 00 00", "02 01 02 00 02 00 00 00 00 00"}));
        QByteArray corrupt = Command("02 01 01");
        // Changing only the checksum byte makes the frame fail its check, and the model then sends
        // nothing back.
        corrupt[12] = static_cast<char>(corrupt[12] + 1);
        QVERIFY(Send(model, corrupt).isEmpty());
    }

    void faultsOfThePlan()
    {
        MatrixModel model(kMac, kIp);
        for (const char* line :
             {"drop 02 03 2", "corrupt 1", "input 3 off", "output 2 off", "edid-setting 0F",
              "copy-refused on", "refuse-part 2", "route 3 4"})
            QVERIFY2(ApplyControlLine(line, model).ok, line);
        // "drop 02 03 2" swallows the replies to the next two switch commands. The planned
        // corruption only hits the third command's reply, so dropped replies do not use up the
        // corrupt count.
        QVERIFY(Send(model, Command("02 03 01 00 01")).isEmpty());
        QVERIFY(Send(model, Command("02 03 01 00 01")).isEmpty());
        const QList<QByteArray> corrupted = Send(model, Command("02 01 01"));
        QCOMPARE(corrupted.size(), 1);
        QVERIFY(!IsFrameIntact(FrameOf(corrupted[0])));
        // "route 3 4" shows as output 4 reading input 3. The switch after it is answered normally,
        // because both drops are used up by then.
        QCOMPARE(Bodies(Send(model, Command("02 01 04"))),
                 QStringList{"02 01 04 00 03 00 00 00 00 00"});
        QCOMPARE(Bodies(Send(model, Command("02 03 02 00 01"))),
                 QStringList{"02 03 00 00 01 00 00 00 00 00"});
        // "input 3 off" and "output 2 off" make the state queries answer FF, the value a fresh
        // model gives for output 6.
        QCOMPARE(Bodies(Send(model, Command("01 04 03"))),
                 QStringList{"01 04 03 00 FF 00 00 00 00 00"});
        QCOMPARE(Bodies(Send(model, Command("01 05 02"))),
                 QStringList{"01 05 02 00 FF 00 00 00 00 00"});
        // The planned EDID setting 0F is echoed in the setting reply. copy-refused puts 01 where a
        // fresh model answers 00, and refuse-part 2 answers 44 where a fresh model answers AA.
        QCOMPARE(Bodies(Send(model, Command("03 0B"))),
                 QStringList{"03 0B 0F 00 00 00 00 00 00 00"});
        QCOMPARE(Bodies(Send(model, Command("03 04 01 00 02"))),
                 QStringList{"03 04 01 00 02 00 00 00 00 00"});
        QCOMPARE(Bodies(Send(model, Command("20 02 01"))),
                 QStringList{"20 02 44 00 00 00 00 00 00 00"});

        // close-pty sets no model fault; it comes back as an action for the server to carry out.
        QCOMPARE(ApplyControlLine("close-pty", model).action, ServerAction::ClosePty);
    }

    // A refused line changes nothing; counts of zero and extra words are
    // refused, not half taken.
    void badControlLinesAreRefused_data()
    {
        // The list mixes unknown words, out-of-range inputs, outputs and parts, too few or too
        // many words, zero counts, and a count one past the 1000000 bound shown in
        // faultCountsStopAtTheirBound.
        QTest::addColumn<QString>("line");
        for (const char* bad :
             {"drop 2", "corrupt x", "input 9 off", "frobnicate", "refuse-part 7", "route 9 1",
              "drop 02 03 0", "corrupt 0", "split 0", "merge -1", "route 3 1 7", "delay 10 20",
              "standby now", "input 2 off please", "corrupt 1000001", "help me"})
            QTest::newRow(bad) << QString::fromLatin1(bad);
    }
    void badControlLinesAreRefused()
    {
        QFETCH(QString, line);
        MatrixModel model(kMac, kIp);
        const MatrixState before = model.State();
        // Routing, input connections and every fault counter are compared with the fresh model, so
        // a line that is applied in part and then refused would show up here.
        QVERIFY(!ApplyControlLine(line.toStdString(), model).ok);
        QVERIFY(model.State().routing == before.routing);
        QVERIFY(model.State().inputConnected == before.inputConnected);
        QVERIFY(model.Faults().dropReplies.empty());
        QCOMPARE(model.Faults().corruptNext + model.Faults().splitNext + model.Faults().mergeNext,
                 0);
        QCOMPARE(model.Faults().delayMs, 0);
    }

    void faultCountsStopAtTheirBound()
    {
        MatrixModel model(kMac, kIp);
        // Three thousand additions of 1000000 would reach 3,000,000,000, which is past the
        // 2,147,483,647 a 32-bit int holds. Both the plain corrupt count and the per-command drop
        // count must instead stop at 1000000.
        for (int i = 0; i < 3000; ++i) {
            QVERIFY(ApplyControlLine("corrupt 1000000", model).ok);
            QVERIFY(ApplyControlLine("drop 02 01 1000000", model).ok);
        }
        QCOMPARE(model.Faults().corruptNext, 1000000);
        QCOMPARE(model.Faults().dropReplies.at(CommandKey(0x02, 0x01)), 1000000);
    }

    // Each connection assembles its own frames: what one left half-sent
    // never swallows the start of another's.
    void streamsAssembleTheirOwnFrames()
    {
        MatrixModel model(kMac, kIp);
        // Two streams on one model each keep their own partial frame; the Receive without a
        // stream, used elsewhere in these tests, has just one.
        MatrixModel::Stream first(model);
        MatrixModel::Stream second(model);
        const QByteArray query = Command("02 01 02");
        // Seven of the 13 bytes leave the first stream holding a half-frame and drawing no reply.
        QVERIFY(model.Receive(first, AsBytes(query.left(7)), 0).empty());
        const auto answered = model.Receive(second, AsBytes(query), 0);
        QCOMPARE(answered.size(), std::size_t(1));
        QCOMPARE(Bodies({ToBytes(answered[0])}), QStringList{"02 01 02 00 02 00 00 00 00 00"});
        // The first stream's half-frame is still its own.
        QCOMPARE(model.Receive(first, AsBytes(query.mid(7)), 0).size(), std::size_t(1));
    }

    void edidDownload_data()
    {
        // Each row gives a 256-byte EDID, whether the model is told to fail, the expected result
        // body, and the status recorded for input 2 afterwards: 0x20 after a good download and 3
        // after any failure.
        QTest::addColumn<QByteArray>("edid");
        QTest::addColumn<bool>("failPlanned");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("status");
        QTest::newRow("valid with extension")
            << ValidEdid(true) << false << "03 07 00 00 00 01 00 00 00 00" << 0x20;
        QTest::newRow("valid base block")
            << ValidEdid(false) << false << "03 07 00 00 00 01 00 00 00 00" << 0x20;
        QByteArray badSum = ValidEdid(true);
        // Byte 200 lies in the extension block (bytes 128..255), so only the second block's
        // checksum breaks.
        badSum[200] = static_cast<char>(badSum[200] + 1);
        QTest::newRow("extension checksum wrong")
            << badSum << false << "03 07 FF 00 00 01 00 00 00 00" << 3;
        QByteArray badHeader = ValidEdid(false);
        // Byte 0 belongs to the header, so the change breaks both the header and the base block's
        // checksum.
        badHeader[0] = 1;
        QTest::newRow("header wrong") << badHeader << false << "03 07 FF 00 00 01 00 00 00 00" << 3;
        QTest::newRow("failure planned")
            << ValidEdid(false) << true << "03 07 FF 00 00 01 00 00 00 00" << 3;
    }
    void edidDownload()
    {
        QFETCH(QByteArray, edid);
        QFETCH(bool, failPlanned);
        QFETCH(QString, result);
        QFETCH(int, status);
        MatrixModel model(kMac, kIp);
        model.Faults().downloadFails = failPlanned;
        // The download takes three steps. First 03 07 02 F0 asks for a download to input 2 and is
        // answered AA. Then 03 07 56 00 00 01 announces the block and draws no reply. Finally 290
        // raw bytes follow: one zero byte, the 256-byte EDID and 33 zero bytes.
        QCOMPARE(Bodies(Send(model, Command("03 07 02 F0 00"))),
                 QStringList{"03 07 AA 00 00 00 00 00 00 00"});
        QVERIFY(Send(model, Command("03 07 56 00 00 01")).isEmpty());
        const QByteArray block = QByteArray(1, 0) + edid + QByteArray(33, 0);
        // The block is split at byte 100 to check that the model waits for all 290 bytes before it
        // answers.
        QVERIFY(Send(model, block.left(100)).isEmpty());
        QCOMPARE(Bodies(Send(model, block.mid(100))), QStringList{result});
        // Index 1 is input 2, the download's target. Index 0 keeps the value 3 whatever the
        // result.
        QCOMPARE(int(model.State().edidStatus[1]), status);
        QCOMPARE(int(model.State().edidStatus[0]), 3);
        // Back to commands after the block.
        QCOMPARE(Send(model, Command("01 01")).size(), 1);
    }

    // A two-part image as the controller sends it: part 2 in three packets,
    // a reboot, then part 1 in two packets after its handshake.
    void firmwareUpgradeOfTwoParts()
    {
        MatrixModel model(kMac, kIp);
        // A reboot after part 2 lasts 1000 on the model's clock, so the test can step past it.
        model.Faults().rebootMs = 1000;
        QByteArray part2(3 * 256, 0);
        QByteArray part1(2 * 256, 0);
        QRandomGenerator random(7);
        for (char& byte : part2)
            byte = static_cast<char>(random.bounded(256));
        for (char& byte : part1)
            byte = static_cast<char>(random.bounded(256));
        std::int64_t now = 0;
        // Sends one part in packets of 256 bytes. Each packet is preceded by a header frame that
        // draws no reply. The 257-byte packet then goes out at a clock 100 later and is
        // acknowledged with the packet index in frame byte 10. The final packet uses a different
        // header, and its reply adds a second frame closing the part.
        auto transfer = [&](int part, const QByteArray& data, int packets) {
            for (int k = 0; k < packets; ++k) {
                // last requires k > 0, so a part of one packet would never send the closing
                // header; both parts here have at least two packets.
                const bool last = k == packets - 1 && k > 0;
                const QByteArray header =
                    last ? Command(QStringLiteral("20 0%1 56 00 FE 00 01 00 %2 00")
                                       .arg(part)
                                       .arg(k, 2, 16, QLatin1Char('0'))
                                       .toLatin1())
                         : Command(QStringLiteral("20 0%1 AA 00 00 01 01 00 %2 00")
                                       .arg(part)
                                       .arg(k, 2, 16, QLatin1Char('0'))
                                       .toLatin1());
                QVERIFY(Send(model, header, now).isEmpty());
                const QStringList replies =
                    Bodies(Send(model, Packet(data.mid(k * 256, 256)), now += 100));
                const QString ack = QStringLiteral("20 0%1 00 00 00 01 01 00 %2 00")
                                        .arg(part)
                                        .arg(k, 2, 16, QLatin1Char('0'))
                                        .toUpper();
                if (!last) {
                    QCOMPARE(replies, QStringList{ack});
                } else {
                    QCOMPARE(replies,
                             (QStringList{
                                 ack, QStringLiteral("20 0%1 00 00 FE 00 01 00 00 00").arg(part)}));
                }
            }
        };
        QCOMPARE(Bodies(Send(model, Command("20 02 01"), now)),
                 QStringList{"20 02 AA 00 00 00 00 00 00 00"});
        transfer(2, part2, 3);
        // The three packets of part 2 went out at clocks 100, 200 and 300. The model is rebooting
        // at 300, stays silent at 800, and answers again at 1300, which is 1000 later.
        QVERIFY(model.Rebooting(now));
        QVERIFY(Send(model, Command("01 01"), now + 500).isEmpty());
        now += 1000;
        QCOMPARE(Bodies(Send(model, Command("01 01"), now)),
                 QStringList{"01 01 01 00 00 00 00 00 00 00"});

        // Part 1 starts with 20 01 01 and the two handshakes, as in answersEveryCommand_data,
        // before its packets are sent.
        QCOMPARE(Bodies(Send(model, Command("20 01 01"), now)),
                 QStringList{"20 01 AA 00 00 00 00 00 00 00"});
        QCOMPARE(Bodies(Send(model, Command("20 01 80"), now)),
                 QStringList{"20 01 00 00 00 00 00 00 00 00"});
        QCOMPARE(Bodies(Send(model, Command("20 01 10"), now)),
                 QStringList{"20 01 00 00 00 00 00 00 00 00"});
        transfer(1, part1, 2);
        // Firmware() holds the stored images by part number, and each must equal the random bytes
        // sent for that part.
        QCOMPARE(ToBytes(model.Firmware().at(2)), part2);
        QCOMPARE(ToBytes(model.Firmware().at(1)), part1);

        // A packet whose checksum fails is not acknowledged.
        QVERIFY(Send(model, Command("20 02 01"), now += 5000).size() == 1);
        Send(model, Command("20 02 AA 00 00 01 01 00 00 00"), now);
        // Packet(part2) takes only the first 256 bytes. Raising byte 9 after the checksum is set
        // leaves the sum at 1 mod 256, so the packet is not acknowledged.
        QByteArray broken = Packet(part2);
        broken[9] = static_cast<char>(broken[9] + 1);
        QVERIFY(Send(model, broken, now).isEmpty());
    }

    void staleRawBlockIsAbandoned()
    {
        MatrixModel model(kMac, kIp);
        // Starts a download to input 1, announces its block, then sends only 50 of the 290 bytes
        // at clock 100. By clock 5000 the model has given up on the block and parses bytes as
        // commands again instead of counting them as block data.
        Send(model, Command("03 07 01 F0"));
        Send(model, Command("03 07 56 00 00 01"), 0);
        Send(model, QByteArray(50, 0), 100);
        QCOMPARE(Bodies(Send(model, Command("02 01 01"), 5000)),
                 QStringList{"02 01 01 00 01 00 00 00 00 00"});
    }

    void searchAndConfiguration()
    {
        MatrixModel model(kMac, kIp);
        // The 55-byte search answer must decode back to the MAC and address the model was built
        // with.
        const auto answer = DecodeSearchAnswer(model.SearchAnswer());
        QVERIFY(answer);
        QCOMPARE(model.SearchAnswer().size(), std::size_t(55));
        QVERIFY(answer->mac == kMac);
        QVERIFY(answer->ip == kIp);

        NetConfigRequest request;
        request.target = kMac;
        request.automatic = false;
        request.ip = {127, 0, 0, 77};
        request.newMac = {0x02, 0, 0, 0, 0, 0x77};
        const auto encoded = EncodeNetConfig(request);
        NetConfigRequest other = request;
        other.target[5] = 0x09;
        // A request aimed at a different MAC draws no reply.
        QVERIFY(!model.Configure(EncodeNetConfig(other)));
        const auto reply = model.Configure(encoded);
        QVERIFY(reply);
        QCOMPARE(reply->size(), std::size_t(76));
        // Byte 74 of the 76-byte reply is 0, and the model now has both the requested address and
        // the new MAC.
        QCOMPARE(int((*reply)[74]), 0);
        QVERIFY(DecodeNetConfig(*reply));
        QVERIFY((Ipv4Address{127, 0, 0, 77}) == model.State().ip);
        QVERIFY(request.newMac == model.State().mac);
        // Its own echo (byte 74 = 00) and garbage change nothing.
        QVERIFY(!model.Configure(*reply));
        QVERIFY(!model.Configure(Bytes(76, 0x33)));
    }

    void randomBytesLeaveItAnswering()
    {
        MatrixModel model(kMac, kIp);
        QRandomGenerator random(99);
        // Sends one MiB of seeded noise in 256 chunks of 4096 bytes, stepping the clock by 10 per
        // chunk up to 2560. The final query comes 60000 later, well past the 5000 by which
        // staleRawBlockIsAbandoned shows a half-sent block being dropped, and it must get the
        // default routing answer.
        QByteArray noise(1 << 20, Qt::Uninitialized);
        for (char& byte : noise)
            byte = static_cast<char>(random.bounded(256));
        std::int64_t now = 0;
        for (qsizetype offset = 0; offset < noise.size(); offset += 4096)
            Send(model, noise.mid(offset, 4096), now += 10);
        QCOMPARE(Bodies(Send(model, Command("02 01 02"), now + 60000)),
                 QStringList{"02 01 02 00 02 00 00 00 00 00"});
    }

    void shaperDelaysSplitsAndMerges()
    {
        // Shape changes the plan it is given: the split and merge counts are used up and read zero
        // afterwards.
        FaultPlan plan;
        ReplyShaper shaper;
        const Bytes a(13, 0xA), b(13, 0xB), c(13, 0xC);
        plan.delayMs = 40;
        plan.splitNext = 1;
        plan.mergeNext = 1;
        // a is held and goes out with b, split in three; c after it, delayed.
        std::vector<TimedWrite> writes = shaper.Shape({a, b, c}, plan);
        // Merging a with b gives 26 bytes, which the split turns into three writes. The first
        // write carries the 40 ms delay and the next one the kSplitPieceGapMs gap. c goes out as
        // the fourth write.
        QCOMPARE(writes.size(), std::size_t(4));
        QCOMPARE(writes[0].delayMs, 40);
        QCOMPARE(writes[1].delayMs, ReplyShaper::kSplitPieceGapMs);
        Bytes joined;
        for (int i = 0; i < 3; ++i)
            joined.insert(joined.end(), writes[i].bytes.begin(), writes[i].bytes.end());
        Bytes expected = a;
        expected.insert(expected.end(), b.begin(), b.end());
        QVERIFY(joined == expected);
        QVERIFY(writes[3].bytes == c);
        QCOMPARE(plan.mergeNext + plan.splitNext, 0);
    }
};

// The slots run without a Qt application object, since the model is called directly and needs no
// event loop.
QTEST_APPLESS_MAIN(TestMatrixModel)
#include "tst_matrix_model.moc"
