/*
 * Integration tests start the simulator as a separate process through SimProcess and talk to it as
 * a controller would: over TCP, over a pseudo-terminal reached through a symlink, and by UDP
 * broadcasts on the loopback network for search and configuration. Faults are planned by sending
 * control lines to the running process. The log and resident memory are checked where a test must
 * see how the process coped with a misbehaving peer. Most tests pass --no-udp, so only those about
 * search, configuration and UDP noise open the broadcast ports. Any simulator on the machine may
 * still answer a broadcast, which is why Requester filters answers by MAC.
 */
#include "../support/HexFrames.h"
#include "../support/RawPeers.h"
#include "../support/SimProcess.h"
#include "NetDatagrams.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

namespace {

// Uses the same framing as the model tests: A5 5B, the hex body, and the checksum added by
// SealFrame.
QByteArray Command(const QByteArray& body)
{
    CommandFrame frame = FrameOf(Hex("A5 5B") + QByteArray::fromHex(body));
    SealFrame(frame);
    return BytesOf(frame);
}

// Returns uppercase spaced hex of bytes 2..11 to compare with the byte literals below; unlike the
// model tests, it does not check the frame.
QByteArray Body(const QByteArray& frame)
{
    return frame.mid(2, 10).toHex(' ').toUpper();
}

// The seed makes every run send the same noise, and different seeds keep the TCP, serial and UDP
// noise apart.
QByteArray RandomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(random.bounded(256));
    return bytes;
}

// A fixed switch frame with body 02 03 02 00 03 and its checksum written out, so the simulator is
// also checked against bytes that SealFrame did not produce.
const QByteArray kSwitchTwoToC = Hex("A5 5B 02 03 02 00 03 00 00 00 00 00 F6");

QString AddressText(const Ipv4Address& ip)
{
    return QStringLiteral("%1.%2.%3.%4").arg(ip[0]).arg(ip[1]).arg(ip[2]).arg(ip[3]);
}

Ipv4Address AddressOf(const QString& text)
{
    const quint32 value = QHostAddress(text).toIPv4Address();
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// A static configuration for the matrix with MAC `target`.
QByteArray ConfigurationTo(const MacAddress& target, const QString& ip, const MacAddress& newMac)
{
    NetConfigRequest request;
    request.target = target;
    request.automatic = false;
    request.ip = AddressOf(ip);
    request.gateway = AddressOf(ip);
    request.mask = {255, 0, 0, 0};
    request.newMac = newMac;
    return AsByteView(EncodeNetConfig(request)).toByteArray();
}

// The controller's side of discovery and configuration. Every simulator on
// the machine hears the broadcast, so answers are told apart by their MAC.
struct Requester {
    QUdpSocket socket;

    // AnswersFrom reads from this socket, so it must be bound before anything is broadcast; port 0
    // lets the system choose a free port.
    bool Bind() { return socket.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0); }
    void Broadcast(const QByteArray& bytes, quint16 port)
    {
        socket.writeDatagram(bytes, QHostAddress(QStringLiteral("127.255.255.255")), port);
    }
    // Answers that start with one of `macs`, read until each has answered or
    // the time is up.
    QMap<MacAddress, QByteArray> AnswersFrom(const QList<MacAddress>& macs, int timeoutMs = 5000)
    {
        QMap<MacAddress, QByteArray> answers;
        QElapsedTimer waited;
        waited.start();
        // Waits in steps of 50 ms so the deadline is checked often. Datagrams shorter than a MAC
        // and those from MACs not asked for are skipped, and a later answer from the same MAC
        // replaces the earlier one.
        while (answers.size() < macs.size() && waited.elapsed() < timeoutMs) {
            if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(50))
                continue;
            const QByteArray data = socket.receiveDatagram().data();
            if (data.size() < 6)
                continue;
            MacAddress mac{};
            std::copy_n(data.begin(), 6, mac.begin());
            if (macs.contains(mac))
                answers.insert(mac, data);
        }
        return answers;
    }
};

} // namespace

class TestSimServers : public QObject {
    Q_OBJECT
private slots:
    void switchOverTcp()
    {
        // --no-udp keeps this simulator off the broadcast ports, so it cannot answer another
        // test's search.
        SimProcess sim({"--no-udp"});
        QVERIFY(sim.Started());
        RawTcp tcp;
        QVERIFY(tcp.Connect(sim.Address()));
        QCOMPARE(Body(tcp.Exchange(kSwitchTwoToC)), QByteArray("02 03 00 00 03 00 00 00 00 00"));
        QCOMPARE(Body(tcp.Exchange(Command("02 01 03"))),
                 QByteArray("02 01 03 00 02 00 00 00 00 00"));

        // One controller at a time: a new connection takes over, and starts
        // clean of the half-frame the first one left.
        tcp.socket.write(Command("02 01 01").left(7));
        QVERIFY(tcp.socket.waitForBytesWritten(5000));
        RawTcp second;
        QVERIFY(second.Connect(sim.Address()));
        // The first socket may already be closed when this runs, so either state passes.
        QVERIFY(tcp.socket.state() == QAbstractSocket::UnconnectedState ||
                tcp.socket.waitForDisconnected(5000));
        QCOMPARE(Body(second.Exchange(Command("02 01 03"))),
                 QByteArray("02 01 03 00 02 00 00 00 00 00"));
        QVERIFY(sim.Running());
    }

    // The serial line and a TCP client each assemble their own frames.
    void halfFrameOnOneStreamLeavesTheOtherAlone()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath("matrix-tty");
        SimProcess sim({"--no-udp", "--pty-link", link});
        QVERIFY(sim.Started());
        RawSerial serial(link);
        // The serial side is left holding 5 of 13 bytes while a TCP query is answered in full.
        // Completing the serial frame afterwards still draws its own reply.
        QVERIFY(serial.Write(Command("02 01 02").left(5)));
        RawTcp tcp;
        QVERIFY(tcp.Connect(sim.Address()));
        QCOMPARE(Body(tcp.Exchange(Command("02 01 04"))),
                 QByteArray("02 01 04 00 04 00 00 00 00 00"));
        QVERIFY(serial.Write(Command("02 01 02").mid(5)));
        QCOMPARE(Body(serial.Read(13)), QByteArray("02 01 02 00 02 00 00 00 00 00"));
    }

    // A client that sends but never reads is dropped before the replies it
    // leaves unread take the simulator's memory; the next client is served.
    void clientThatDoesNotReadIsDropped()
    {
        SimProcess sim({"--no-udp"});
        QVERIFY(sim.Started());
        SimLog log{sim, {}};
        RawTcp greedy;
        QVERIFY(greedy.Connect(sim.Address()));
        // A one-byte read buffer keeps Qt from taking the replies off the socket, so they back up
        // toward the simulator while queries keep arriving.
        greedy.socket.setReadBufferSize(1);
        const QByteArray queries = Command("02 01 01").repeated(10000);
        QElapsedTimer waited;
        waited.start();
        qint64 sent = 0;
        // Each write holds 10000 queries, or 130000 bytes. Writing stops at 64 MiB (about 517
        // writes), after 30 s, or once the simulator closes the connection.
        while (sent < (64 << 20) && waited.elapsed() < 30000 &&
               greedy.socket.state() == QAbstractSocket::ConnectedState) {
            greedy.socket.write(queries);
            sent += queries.size();
            greedy.socket.waitForBytesWritten(100);
        }
        // The drop must be logged exactly once, and the process must stay under 96 MiB resident
        // (96 * 1024 KiB).
        QTRY_COMPARE_WITH_TIMEOUT(log.Count("does not read"), 1, 10000);
        QVERIFY2(sim.ResidentKib() < 96 * 1024, qPrintable(QString::number(sim.ResidentKib())));
        RawTcp next;
        QVERIFY(next.Connect(sim.Address()));
        QCOMPARE(Body(next.Exchange(Command("02 01 02"))),
                 QByteArray("02 01 02 00 02 00 00 00 00 00"));
    }

    // Bytes written to a line-rate port faster than 19200 8N2 carries are
    // lost beyond a bounded buffer, as on a real UART.
    void lineRateBufferIsBounded()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath("matrix-tty");
        SimProcess sim({"--no-udp", "--pty-link", link, "--line-rate"});
        QVERIFY(sim.Started());
        SimLog log{sim, {}};
        RawSerial serial(link);
        // At 19200 baud with 11 bits per byte (one start bit, 8 data bits, 2 stop bits), the line
        // carries about 1745 bytes per second, so 8 MiB would take about 80 minutes. The excess
        // must be dropped and logged as an overrun while memory stays under 96 MiB.
        QVERIFY(serial.Write(QByteArray(8 << 20, '\0')));
        QTRY_VERIFY_WITH_TIMEOUT(log.Count("overrun") >= 1, 10000);
        QVERIFY2(sim.ResidentKib() < 96 * 1024, qPrintable(QString::number(sim.ResidentKib())));
        QVERIFY(sim.Running());
    }

    void controlLinesAreCheckedWhole()
    {
        SimProcess sim({"--no-udp"});
        QVERIFY(sim.Started());
        // A line longer than any command is refused whole: no tail of it
        // is taken for a command of its own.
        QVERIFY(!sim.Control(QStringLiteral("route 2 1") + QString(100000, QLatin1Char(' '))));
        // A route with an extra word and a drop count of zero are refused as well. help is
        // accepted, and its output must contain a fixed marker string.
        QVERIFY(!sim.Control(QStringLiteral("route 3 1 7")));
        QVERIFY(!sim.Control(QStringLiteral("drop 02 01 0")));
        QVERIFY(sim.Control(QStringLiteral("help")));
        QVERIFY(sim.Output().join('\n').contains(QStringLiteral("@K")));
        RawTcp tcp;
        QVERIFY(tcp.Connect(sim.Address()));
        // Output 1 still reads input 1, so the refused "route 2 1" never took effect.
        QCOMPARE(Body(tcp.Exchange(Command("02 01 01"))),
                 QByteArray("02 01 01 00 01 00 00 00 00 00"));
    }

    void switchOverThePseudoTerminal()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath("matrix-tty");
        SimProcess sim({"--no-udp", "--pty-link", link});
        QVERIFY(sim.Started());
        RawSerial serial(link);
        QVERIFY(serial.fd >= 0);
        // Two bytes of noise before the frame must be skipped without spoiling it.
        QVERIFY(serial.Write(Hex("00 11") + kSwitchTwoToC));
        QCOMPARE(Body(serial.Read(13)), QByteArray("02 03 00 00 03 00 00 00 00 00"));
    }

    // Each matrix of a simulator may have its own serial port: a switch on
    // the second's reaches the second alone.
    void everyMatrixHasItsOwnPseudoTerminal()
    {
        // Each matrix prints a line "pty <path>", and the second path collected belongs to the
        // second matrix.
        SimProcess sim({"--no-udp", "--count", "3", "--pty-each"});
        QVERIFY(sim.Started());
        QStringList ttys;
        for (const QString& line : sim.Output()) {
            if (line.startsWith(QStringLiteral("pty ")))
                ttys << line.mid(4);
        }
        QCOMPARE(ttys.size(), 3);
        RawSerial serial(ttys[1]);
        QVERIFY(serial.fd >= 0);
        QVERIFY(serial.Write(kSwitchTwoToC));
        QCOMPARE(Body(serial.Read(13)), QByteArray("02 03 00 00 03 00 00 00 00 00"));
        for (const int k : {1, 2, 3}) {
            RawTcp tcp;
            QVERIFY(tcp.Connect(sim.Address(k)));
            // Only matrix 2 reports input 2 on output 3; the others keep input 3. left(14)
            // compares just the first five body bytes.
            QCOMPARE(Body(tcp.Exchange(Command("02 01 03"))).left(14),
                     k == 2 ? QByteArray("02 01 03 00 02") : QByteArray("02 01 03 00 03"));
        }
    }

    void lineRatePacesTheSerialExchange()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath("matrix-tty");
        SimProcess sim({"--no-udp", "--pty-link", link, "--line-rate"});
        QVERIFY(sim.Started());
        RawSerial serial(link);
        QElapsedTimer elapsed;
        elapsed.start();
        // The request and the reply are 26 bytes at 11 bits each, 286 bits in all, and 286 / 19200
        // s is 14.9 ms; checking against 14.8 ms leaves room for rounding.
        QVERIFY(serial.Write(kSwitchTwoToC));
        QCOMPARE(serial.Read(13).size(), qsizetype(13));
        // Two 13-byte frames at 19200 8N2 take 14.9 ms on the line.
        QVERIFY2(elapsed.nsecsElapsed() >= 14'800'000,
                 qPrintable(QString::number(elapsed.nsecsElapsed())));
    }

    void searchIsAnsweredByEveryMatrix()
    {
        // Without --no-udp, both matrices hear the one-byte search broadcast. Each answer's
        // address must match the address that matrix serves TCP on.
        SimProcess sim({"--count", "2"});
        QVERIFY(sim.Started());
        Requester requester;
        QVERIFY(requester.Bind());
        requester.Broadcast(QByteArray(1, kSearchRequestByte), kSearchPort);
        const auto answers = requester.AnswersFrom({sim.Mac(1), sim.Mac(2)});
        QCOMPARE(answers.size(), 2);
        for (int k = 1; k <= 2; ++k) {
            const auto answer = DecodeSearchAnswer(AsBytes(answers.value(sim.Mac(k))));
            QVERIFY(answer);
            QCOMPARE(AddressText(answer->ip), sim.Address(k));
        }
    }

    void networkConfigurationMovesTheMatrix()
    {
        // An empty argument list leaves UDP on, which the configuration needs.
        SimProcess sim{QStringList{}};
        QVERIFY(sim.Started());
        Requester requester;
        QVERIFY(requester.Bind());
        const QString target = RandomLoopback();
        const MacAddress newMac = RandomMac();
        // A fresh address and MAC mean that the answer found under newMac can only come from the
        // moved matrix. The same holds for the TCP connection to target.
        requester.Broadcast(ConfigurationTo(sim.Mac(), target, newMac), kNetConfigPort);
        const QByteArray answer = requester.AnswersFrom({sim.Mac()}).value(sim.Mac());
        QCOMPARE(answer.size(), qsizetype(76));
        QCOMPARE(int(static_cast<std::uint8_t>(answer[74])), 0);

        requester.Broadcast(QByteArray(1, kSearchRequestByte), kSearchPort);
        const auto found =
            DecodeSearchAnswer(AsBytes(requester.AnswersFrom({newMac}).value(newMac)));
        QVERIFY(found);
        QCOMPARE(AddressText(found->ip), target);
        RawTcp tcp;
        QVERIFY(tcp.Connect(target));
        QCOMPARE(Body(tcp.Exchange(Command("01 01"))), QByteArray("01 01 01 00 00 00 00 00 00 00"));
    }

    // Moving a matrix onto an address another one serves would leave it
    // listening nowhere: refused, and the matrix stays where it was.
    void configurationToATakenAddressIsRefused()
    {
        // other serves TCP at its own loopback address but answers no broadcasts. Its address is
        // the one sim is asked to move to.
        SimProcess other({"--no-udp"});
        SimProcess sim{QStringList{}};
        QVERIFY(other.Started());
        QVERIFY(sim.Started());
        SimLog log{sim, {}};
        Requester requester;
        QVERIFY(requester.Bind());
        requester.Broadcast(ConfigurationTo(sim.Mac(), other.Address(), RandomMac()),
                            kNetConfigPort);
        // No reply comes within 1500 ms; the refusal shows only in the log.
        QVERIFY(requester.AnswersFrom({sim.Mac()}, 1500).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(log.Count("configuration refused"), 1, 5000);

        requester.Broadcast(QByteArray(1, kSearchRequestByte), kSearchPort);
        const auto found =
            DecodeSearchAnswer(AsBytes(requester.AnswersFrom({sim.Mac()}).value(sim.Mac())));
        QVERIFY(found);
        // The search still finds sim under its old MAC at its old address, and TCP there still
        // answers.
        QCOMPARE(AddressText(found->ip), sim.Address());
        RawTcp tcp;
        QVERIFY(tcp.Connect(sim.Address()));
        QCOMPARE(Body(tcp.Exchange(Command("01 01"))), QByteArray("01 01 01 00 00 00 00 00 00 00"));
    }

    void faultsShowOnTheWire_data()
    {
        // Each row plans one fault by control line, sends the command bytes over TCP, and expects
        // the first reply body. In the download row, the command is two frames followed by a
        // 290-byte block.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("refuse part 1") << "refuse-part 1" << Command("20 01 01")
                                       << QByteArray("20 01 44 00 00 00 00 00 00 00");
        QTest::newRow("refuse part 2") << "refuse-part 2" << Command("20 02 01")
                                       << QByteArray("20 02 44 00 00 00 00 00 00 00");
        QTest::newRow("EDID setting 0F")
            << "edid-setting 0F" << Command("03 0B") << QByteArray("03 0B 0F 00 00 00 00 00 00 00");
        QTest::newRow("input disconnected")
            << "input 2 off" << Command("01 04 02") << QByteArray("01 04 02 00 FF 00 00 00 00 00");
        QTest::newRow("output disconnected")
            << "output 4 off" << Command("01 05 04") << QByteArray("01 05 04 00 FF 00 00 00 00 00");
        QTest::newRow("copy refused") << "copy-refused on" << Command("03 04 01 00 02")
                                      << QByteArray("03 04 01 00 02 00 00 00 00 00");
        QByteArray block(290, 0);
        // The header bytes sum to 6 × 0xFF = 1530, and 1530 % 256 = 250, so 0x06 in the base
        // block's last byte brings the sum to 1536, a multiple of 256.
        block.replace(1, 8, Hex("00 FF FF FF FF FF FF 00"));
        block[1 + 127] = 0x06; // a valid base block: the fault alone refuses it
        QTest::newRow("download fails")
            << "download-fails on" << Command("03 07 01 F0") + Command("03 07 56 00 00 01") + block
            << QByteArray("03 07 AA 00 00 00 00 00 00 00");
    }
    void faultsShowOnTheWire()
    {
        QFETCH(QString, fault);
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, reply);
        SimProcess sim({"--no-udp"});
        QVERIFY(sim.Started());
        QVERIFY(sim.Control(fault));
        RawTcp tcp;
        QVERIFY(tcp.Connect(sim.Address()));
        QCOMPARE(Body(tcp.Exchange(command)), reply);
        // The download row is answered twice: AA when the request is accepted, then FF once the
        // block is refused, which Take reads as a second frame.
        if (fault == "download-fails on")
            QCOMPARE(Body(tcp.Take(13)), QByteArray("03 07 FF 00 00 01 00 00 00 00"));
    }

    void timingAndStreamFaults()
    {
        SimProcess sim({"--no-udp"});
        QVERIFY(sim.Started());
        RawTcp tcp;
        QVERIFY(tcp.Connect(sim.Address()));

        // The dropped reply never comes: the first bytes answer the next query.
        QVERIFY(sim.Control("drop 02 01 1"));
        tcp.socket.write(Command("02 01 01"));
        QCOMPARE(Body(tcp.Exchange(Command("02 01 02"))),
                 QByteArray("02 01 02 00 02 00 00 00 00 00"));

        // The corrupted reply keeps its body; only the frame check fails.
        QVERIFY(sim.Control("corrupt 1"));
        const QByteArray corrupted = tcp.Exchange(Command("02 01 01"));
        QCOMPARE(Body(corrupted), QByteArray("02 01 01 00 01 00 00 00 00 00"));
        QVERIFY(!IsFrameIntact(FrameOf(corrupted)));

        QVERIFY(sim.Control("delay 300"));
        QElapsedTimer elapsed;
        elapsed.start();
        // With a 300 ms delay, the reply must not arrive sooner. "delay 0" then restores immediate
        // replies for the rest of the test.
        QCOMPARE(tcp.Exchange(Command("02 01 01")).size(), qsizetype(13));
        QVERIFY(elapsed.elapsed() >= 300);
        QVERIFY(sim.Control("delay 0"));

        QVERIFY(sim.Control("split 1"));
        // reads records each read of the socket, so clearing it lets the split reply be counted as
        // at least two reads.
        tcp.reads.clear();
        QCOMPARE(tcp.Exchange(Command("02 01 01")).size(), qsizetype(13));
        QVERIFY2(tcp.reads.size() >= 2, "a split reply arrives in several reads");

        QVERIFY(sim.Control("merge 1"));
        tcp.reads.clear();
        tcp.socket.write(Command("02 01 01"));
        QVERIFY(!tcp.socket.waitForReadyRead(300)); // held back for the next reply
        // The held reply and the next one, 26 bytes together, arrive in a single read.
        QCOMPARE(tcp.Exchange(Command("02 01 02"), 26).size(), qsizetype(26));
        QCOMPARE(tcp.reads.size(), 1);

        QVERIFY(sim.Control("standby"));
        // After standby, the simulator sends this frame unasked, so Take reads it without a query.
        QCOMPARE(tcp.Take(13), Hex("A5 5B 88 88 00 00 00 00 00 00 00 00 F0"));

        // close-tcp drops the connection from the simulator's side.
        QVERIFY(sim.Control("close-tcp"));
        QVERIFY(tcp.socket.state() == QAbstractSocket::UnconnectedState ||
                tcp.socket.waitForDisconnected(5000));
    }

    void unpluggedPseudoTerminalComesBack()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath("matrix-tty");
        SimProcess sim({"--no-udp", "--pty-link", link});
        QVERIFY(sim.Started());
        const QString before = sim.LastLineStarting("pty ");
        {
            RawSerial serial(link);
            QVERIFY(serial.Write(Command("01 01")));
            QCOMPARE(serial.Read(13).size(), qsizetype(13));
            // close-pty hangs up the port, and a read on the old descriptor reports the hang-up.
            QVERIFY(sim.Control("close-pty"));
            bool hungUp = false;
            serial.Read(1, &hungUp);
            QVERIFY(hungUp);
        }
        // A new pty line appears once the port is back, and the same link path opens and answers
        // again.
        QVERIFY(sim.WaitForLine("pty "));
        RawSerial again(link);
        QVERIFY(again.fd >= 0);
        QVERIFY(again.Write(Command("01 01")));
        QCOMPARE(Body(again.Read(13)), QByteArray("01 01 01 00 00 00 00 00 00 00"));
        QVERIFY(!before.isEmpty());
    }

    void randomBytesLeaveTheServersAnswering()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath("matrix-tty");
        SimProcess sim({"--pty-link", link});
        QVERIFY(sim.Started());
        RawTcp tcp;
        QVERIFY(tcp.Connect(sim.Address()));
        tcp.socket.write(RandomBytes(1 << 20, 1));
        // All the noise must be written out before the query is sent after it.
        QVERIFY(tcp.socket.waitForBytesWritten(10000) || tcp.socket.bytesToWrite() == 0);
        while (tcp.socket.bytesToWrite() > 0)
            QVERIFY(tcp.socket.waitForBytesWritten(10000));
        // Stray replies to commands hidden in the noise may come first; a
        // query for output 4 is answered after them.
        QByteArray reply;
        tcp.socket.write(Hex("00 00 00") + Command("02 01 04"));
        // Take returns 13 bytes at a time, and stray replies need not line up with those chunks.
        // The search therefore runs over everything read so far, for up to 50 reads.
        for (int i = 0; i < 50 && !reply.contains(Hex("A5 5B 02 01 04 00 04")); ++i)
            reply += tcp.Take(13);
        QVERIFY(reply.contains(Hex("A5 5B 02 01 04 00 04")));

        RawSerial serial(link);
        QVERIFY(serial.Write(RandomBytes(1 << 20, 2)));
        QVERIFY(serial.Write(Hex("00 00 00") + Command("02 01 04")));
        QByteArray serialReply;
        // The serial side gets up to 200 reads to find the same reply prefix after its own
        // megabyte of noise.
        for (int i = 0; i < 200 && !serialReply.contains(Hex("A5 5B 02 01 04 00 04")); ++i)
            serialReply += serial.Read(13);
        QVERIFY(serialReply.contains(Hex("A5 5B 02 01 04 00 04")));

        QUdpSocket garbage;
        // Noise is sent to both UDP ports, and the control line after it must still be accepted,
        // which shows the process kept running.
        garbage.writeDatagram(RandomBytes(500, 3), QHostAddress("127.255.255.255"), kSearchPort);
        garbage.writeDatagram(RandomBytes(76, 4), QHostAddress("127.255.255.255"), kNetConfigPort);
        QVERIFY(sim.Control("help"));
    }
};

QTEST_GUILESS_MAIN(TestSimServers)
#include "tst_sim_servers.moc"
