/*
 * Checks every command frame the Request builders produce against a hex vector and a readable
 * description, and checks how reply frames and UDP datagrams are described. Each request row
 * builds a frame and compares its bytes, then feeds the expected bytes back through FrameOf to
 * DescribeRequest, so builder and describer must agree. Reply rows go straight from bytes to
 * DescribeReply. Datagram rows hand a port and the bytes to DescribeDatagram, with datagrams made
 * by the encoders of NetDatagrams.h.
 */
#include "../support/HexFrames.h"
#include "FrameMeaning.h"
#include "NetDatagrams.h"
#include "Requests.h"

#include <QTest>

// The frames the controller sends and what it reads from the matrix's
// replies, as hex vectors with their meaning.
class TestRequestsReplies : public QObject {
    Q_OBJECT
private slots:
    void requestFrames_data()
    {
        // Each row holds the bytes a builder made, the hex they must equal, and the text
        // DescribeRequest must give for those bytes.
        QTest::addColumn<QByteArray>("built");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QString>("meaning");
        // The row helper serialises the frame with BytesOf, so that each row reads as a single
        // call.
        const auto row = [](const char* name, const CommandFrame& frame, const char* hex,
                            const char* meaning) {
            QTest::newRow(name) << BytesOf(frame) << Hex(hex) << QString::fromLatin1(meaning);
        };
        // Outputs are numbered from 1 and shown as letters, so output 3 is C; the frame reads as
        // output C fed from input 2.
        row("Route(3, 2)", Request::Route(3, 2), "A5 5B 02 03 02 00 03 00 00 00 00 00 F6",
            "route C <- 2");
        row("RoutingQuery(3)", Request::RoutingQuery(3), "A5 5B 02 01 03 00 00 00 00 00 00 00 FA",
            "routing query C");
        // The first argument picks an input (true) or an output (false), so PortStatus(false, 4)
        // reads as OUTD.
        row("PortStatus(true, 1)", Request::PortStatus(true, 1),
            "A5 5B 01 04 01 00 00 00 00 00 00 00 FA", "status query IN1");
        row("PortStatus(false, 4)", Request::PortStatus(false, 4),
            "A5 5B 01 05 04 00 00 00 00 00 00 00 F6", "status query OUTD");
        row("IrState()", Request::IrState(), "A5 5B 01 0A 00 00 00 00 00 00 00 00 F5",
            "IR setting query");
        row("BeepState()", Request::BeepState(), "A5 5B 01 0B 00 00 00 00 00 00 00 00 F4",
            "beep setting query");
        // On and off differ in the fifth byte, 0F against F0, and so in the final byte too.
        row("BeepSet(true)", Request::BeepSet(true), "A5 5B 06 01 0F 00 00 00 00 00 00 00 EA",
            "beep on");
        row("BeepSet(false)", Request::BeepSet(false), "A5 5B 06 01 F0 00 00 00 00 00 00 00 09",
            "beep off");
        row("EdidStatus(2)", Request::EdidStatus(2), "A5 5B 01 0C 02 00 00 00 00 00 00 00 F1",
            "EDID status query IN2");
        row("EdidSwitchQuery()", Request::EdidSwitchQuery(),
            "A5 5B 03 0B 00 00 00 00 00 00 00 00 F2", "EDID switch query");
        // EdidOutputCheck(2) gives the same frame shape as an output status query and is described
        // as a plain status query of OUTB.
        row("EdidOutputCheck(2)", Request::EdidOutputCheck(2),
            "A5 5B 01 05 02 00 00 00 00 00 00 00 F8", "status query OUTB");
        row("EdidPrepare()", Request::EdidPrepare(), "A5 5B 03 08 F0 00 00 00 00 00 00 00 05",
            "EDID write preparation");
        // Presets are counted from 0 in the call and from 1 in the text, so 3 is preset 4; an
        // input of 0 means all inputs.
        row("EdidPreset(3, 0)", Request::EdidPreset(3, 0), "A5 5B 03 01 04 F0 00 00 00 00 00 00 08",
            "EDID preset 4 on all inputs");
        row("EdidPreset(11, 2)", Request::EdidPreset(11, 2),
            "A5 5B 03 02 0C F0 02 00 00 00 00 00 FD", "EDID preset 12 on IN2");
        // Input 0 again means every input, and the all-inputs and single-input forms use different
        // fourth bytes, 09 and 0A, not only a different target.
        row("EdidDefault(0)", Request::EdidDefault(0), "A5 5B 03 09 FE 00 00 00 00 00 00 00 F6",
            "default EDID on all inputs");
        row("EdidDefault(3)", Request::EdidDefault(3), "A5 5B 03 0A 03 00 00 00 00 00 00 00 F0",
            "default EDID on IN3");
        row("EdidCopy(2, 0)", Request::EdidCopy(2, 0), "A5 5B 03 03 02 00 00 00 00 00 00 00 F8",
            "EDID copy OUTB to all inputs");
        row("EdidCopy(2, 4)", Request::EdidCopy(2, 4), "A5 5B 03 04 02 00 04 00 00 00 00 00 F3",
            "EDID copy OUTB to IN4");
        // As with EdidDefault, 0 sends the file to all inputs and any other number to that one
        // input.
        row("EdidFile(0)", Request::EdidFile(0), "A5 5B 03 06 FE F0 00 00 00 00 00 00 09",
            "EDID file to all inputs");
        row("EdidFile(1)", Request::EdidFile(1), "A5 5B 03 07 01 F0 00 00 00 00 00 00 05",
            "EDID file to IN1");
        row("EdidDataHeader(0x07)", Request::EdidDataHeader(0x07),
            "A5 5B 03 07 56 00 00 01 00 00 00 00 9F", "EDID block header");
        row("DeviceQuery(Command::DeviceType)", Request::DeviceQuery(Command::DeviceType),
            "A5 5B 01 01 00 00 00 00 00 00 00 00 FE", "device type query");
        row("DeviceQuery(Command::DeviceSize)", Request::DeviceQuery(Command::DeviceSize),
            "A5 5B 01 02 00 00 00 00 00 00 00 00 FD", "device size query");
        row("DeviceQuery(Command::FirmwareVersion)", Request::DeviceQuery(Command::FirmwareVersion),
            "A5 5B 01 03 00 00 00 00 00 00 00 00 FC", "firmware version query");
        // Parts 1, 3 and 4 give differently shaped frames, and the describer must recover the
        // right part number from each.
        row("FirmwareStart(1)", Request::FirmwareStart(1), "A5 5B 20 01 01 00 00 00 00 00 00 00 DE",
            "firmware part 1 start");
        row("FirmwareStart(3)", Request::FirmwareStart(3), "A5 5B 20 02 03 00 00 00 00 00 00 00 DB",
            "firmware part 3 start");
        row("FirmwareStart(4)", Request::FirmwareStart(4), "A5 5B 20 04 01 00 00 00 00 00 00 00 DB",
            "firmware part 4 start");
        row("FirmwareHandshake(false)", Request::FirmwareHandshake(false),
            "A5 5B 20 01 80 00 00 00 00 00 00 00 5F", "firmware handshake");
        row("FirmwareHandshake(true)", Request::FirmwareHandshake(true),
            "A5 5B 20 01 10 00 00 00 00 00 00 00 CF", "firmware handshake confirmation");
        row("FirmwarePacketHeader(1, 5, false)", Request::FirmwarePacketHeader(1, 5, false),
            "A5 5B 20 01 AA 00 00 01 01 00 05 00 2E", "firmware part 1 packet 5 header");
        // Packet number 0x105 is named packet 5 in the text, and the last flag shows as "(last)".
        row("FirmwarePacketHeader(2, 0x105, true)", Request::FirmwarePacketHeader(2, 0x105, true),
            "A5 5B 20 02 56 00 FE 00 01 00 05 00 84", "firmware part 2 packet 5 header (last)");
    }
    void requestFrames()
    {
        QFETCH(QByteArray, built);
        QFETCH(QByteArray, expected);
        QFETCH(QString, meaning);
        // Upper-case hex with spaces on both sides makes a failing row print the bytes readably.
        QCOMPARE(built.toHex(' ').toUpper(), expected.toHex(' ').toUpper());
        // Describing the expected bytes, not the built ones, checks the describer on its own even
        // when the builder is wrong.
        QCOMPARE(QString::fromStdString(DescribeRequest(FrameOf(built))), meaning);
    }

    void replyMeaning_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("meaning");
        QTest::newRow("routing") << Hex("A5 5B 02 01 03 00 02 00 00 00 00 00 F8")
                                 << QStringLiteral("reply: output C shows input 2");
        // An input byte of FF is reported as input -1, the no-input case.
        QTest::newRow("routing, no input") << Hex("A5 5B 02 01 03 00 FF 00 00 00 00 00 FB")
                                           << QStringLiteral("reply: output C shows input -1");
        // A switch reply names the output but not the input; in the next row a fifth byte of 01
        // instead of 00 turns the same frame into a refusal.
        QTest::newRow("switched") << Hex("A5 5B 02 03 00 00 03 00 00 00 00 00 F8")
                                  << QStringLiteral("reply: switched output C");
        QTest::newRow("switch refused")
            << Hex("A5 5B 02 03 01 00 03 00 00 00 00 00 F7") << QStringLiteral("reply: refused");
        QTest::newRow("input connected") << Hex("A5 5B 01 04 02 00 01 00 00 00 00 00 F8")
                                         << QStringLiteral("reply: IN2 connected");
        QTest::newRow("output disconnected") << Hex("A5 5B 01 05 01 00 FF 00 00 00 00 00 FA")
                                             << QStringLiteral("reply: OUTA disconnected");
        QTest::newRow("IR on") << Hex("A5 5B 01 0A 00 00 00 00 00 00 00 00 F5")
                               << QStringLiteral("reply: IR on");
        QTest::newRow("beep off") << Hex("A5 5B 01 0B 00 00 FF 00 00 00 00 00 F5")
                                  << QStringLiteral("reply: beep off");
        QTest::newRow("beep set") << Hex("A5 5B 06 01 00 00 00 00 00 00 00 00 F9")
                                  << QStringLiteral("reply: beep set");
        QTest::newRow("beep set refused")
            << Hex("A5 5B 06 01 00 00 01 00 00 00 00 00 F8") << QStringLiteral("reply: refused");
        QTest::newRow("EDID status") << Hex("A5 5B 01 0C 02 00 03 00 00 00 00 00 EE")
                                     << QStringLiteral("reply: IN2 EDID setting 3");
        // The setting is shown as its raw number, 16 here, with no mention of the copy the row
        // name speaks of.
        QTest::newRow("EDID status, copy of B") << Hex("A5 5B 01 0C 01 00 10 00 00 00 00 00 E2")
                                                << QStringLiteral("reply: IN1 EDID setting 16");
        // A fifth byte of 0F reads as the switch not at 1111, and 00 as at 1111.
        QTest::newRow("EDID switch not set") << Hex("A5 5B 03 0B 0F 00 00 00 00 00 00 00 E3")
                                             << QStringLiteral("reply: EDID switch not at 1111");
        QTest::newRow("EDID switch set") << Hex("A5 5B 03 0B 00 00 00 00 00 00 00 00 F2")
                                         << QStringLiteral("reply: EDID switch at 1111");
        QTest::newRow("EDID prepared") << Hex("A5 5B 03 08 00 00 00 00 00 00 00 00 F5")
                                       << QStringLiteral("reply: EDID write prepared");
        QTest::newRow("EDID copy done") << Hex("A5 5B 03 04 00 00 02 00 00 00 00 00 F7")
                                        << QStringLiteral("reply: EDID command done");
        QTest::newRow("EDID copy refused")
            << Hex("A5 5B 03 04 01 00 02 00 00 00 00 00 F6") << QStringLiteral("reply: refused");
        // AA in the fifth byte means ready for the block; FF under command 03 06 is a refusal.
        QTest::newRow("EDID ready") << Hex("A5 5B 03 07 AA 00 00 00 00 00 00 00 4C")
                                    << QStringLiteral("reply: ready for the EDID block");
        QTest::newRow("EDID taken") << Hex("A5 5B 03 07 00 00 00 01 00 00 00 00 F5")
                                    << QStringLiteral("reply: EDID block taken");
        QTest::newRow("EDID refused")
            << Hex("A5 5B 03 06 FF 00 00 01 00 00 00 00 F7") << QStringLiteral("reply: refused");
        QTest::newRow("device type") << Hex("A5 5B 01 01 01 00 00 00 00 00 00 00 FD")
                                     << QStringLiteral("reply: device type 1");
        // Size and version are read from the fifth and seventh bytes: 04 and 04 give 4x4, and 01
        // and 02 give 1.2.
        QTest::newRow("device size")
            << Hex("A5 5B 01 02 04 00 04 00 00 00 00 00 F5") << QStringLiteral("reply: size 4x4");
        QTest::newRow("version") << Hex("A5 5B 01 03 01 00 02 00 00 00 00 00 F9")
                                 << QStringLiteral("reply: version 1.2");
        QTest::newRow("firmware ready") << Hex("A5 5B 20 01 AA 00 00 00 00 00 00 00 35")
                                        << QStringLiteral("reply: part 1 ready");
        QTest::newRow("firmware part 3 ready") << Hex("A5 5B 20 02 FE 00 00 00 00 00 00 00 E0")
                                               << QStringLiteral("reply: part 2 ready");
        QTest::newRow("firmware refused")
            << Hex("A5 5B 20 02 44 00 00 00 00 00 00 00 9A") << QStringLiteral("reply: refused");
        // Packet replies name the part and the packet number, 7 here.
        QTest::newRow("packet taken") << Hex("A5 5B 20 01 00 00 00 01 01 00 07 00 D6")
                                      << QStringLiteral("reply: part 1 packet 7 taken");
        QTest::newRow("part written") << Hex("A5 5B 20 02 00 00 FE 00 01 00 00 00 DF")
                                      << QStringLiteral("reply: part 2 written");
        QTest::newRow("standby") << Hex("A5 5B 88 88 00 00 00 00 00 00 00 00 F0")
                                 << QStringLiteral("reply: standby");
        // A command pair the describer does not know falls back to its two command bytes in hex.
        QTest::newRow("unknown") << Hex("A5 5B 07 09 00 00 00 00 00 00 00 00 F0")
                                 << QStringLiteral("reply: command 07 09");
    }
    void replyMeaning()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QString, meaning);
        QCOMPARE(QString::fromStdString(DescribeReply(FrameOf(frame))), meaning);
    }

    void datagramMeaning_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("meaning");
        const MacAddress mac{0x02, 0x4D, 0x58, 0x53, 0x00, 0x01};
        // Copies an encoder's byte vector into a QByteArray for the table.
        const auto bytes = [](const std::vector<std::uint8_t>& v) {
            return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
        };
        // Only the target is set, so the rest keeps NetConfigRequest's defaults; the description
        // needs nothing but the target.
        NetConfigRequest request;
        request.target = mac;
        const auto encoded = EncodeNetConfig(request);
        QTest::newRow("search") << int(kSearchPort) << Hex("61") << "search";
        QTest::newRow("search answer")
            << int(kSearchPort) << bytes(EncodeSearchAnswer({mac, {192, 168, 1, 50}}))
            << "search answer: 192.168.1.50 02:4D:58:53:00:01";
        QTest::newRow("configuration")
            << int(kNetConfigPort) << bytes(encoded) << "configuration for 02:4D:58:53:00:01";
        // AcceptNetConfig turns the encoded request into the matrix's answer, which names the same
        // target MAC.
        QTest::newRow("accepted") << int(kNetConfigPort) << bytes(AcceptNetConfig(encoded))
                                  << "configuration accepted by 02:4D:58:53:00:01";
        // Three bytes on the search port are neither a search nor an answer; the fallback text
        // gives length and port, which makes kSearchPort 30600.
        QTest::newRow("neither") << int(kSearchPort) << Hex("61 62 63")
                                 << "datagram of 3 bytes on port 30600";
    }
    void datagramMeaning()
    {
        QFETCH(int, port);
        QFETCH(QByteArray, datagram);
        QFETCH(QString, meaning);
        // The port travels through the table as int and is narrowed back to quint16 for
        // DescribeDatagram.
        QCOMPARE(QString::fromStdString(DescribeDatagram(quint16(port), AsBytes(datagram))),
                 meaning);
    }
};

// No application object is made, since these tests only call functions.
QTEST_APPLESS_MAIN(TestRequestsReplies)
#include "tst_requests_replies.moc"
