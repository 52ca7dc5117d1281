/*
 * Tests the firmware image helpers. ScrambleFirmware must undo itself. PartAt finds a part by its
 * two-byte marker and ends it as described below. FindNextPart searches forward for a marker.
 * PacketOf cuts a part into 257-byte packets, each a checksum byte and 256 bytes. The one-byte
 * packet index bounds how many packets a part may have.
 */
#include "../support/HexFrames.h"

#include "FirmwareImage.h"

#include <QTest>

namespace {
std::vector<std::uint8_t> Bytes(const QByteArray& bytes)
{
    return {bytes.begin(), bytes.end()};
}
// A part 2 marker, `length` data bytes counting up, then `tail`.
std::vector<std::uint8_t> PartTwo(std::size_t length, const QByteArray& tail = {})
{
    // A4 5B is the part 2 marker, as the parts rows below show.
    std::vector<std::uint8_t> image{0xA4, 0x5B};
    for (std::size_t i = 0; i < length; ++i)
        image.push_back(static_cast<std::uint8_t>(i % 251)); // never A3/A4 then 5B/5C
    image.insert(image.end(), tail.begin(), tail.end());
    return image;
}
} // namespace

class TestFirmwareImage : public QObject {
    Q_OBJECT
private slots:
    void scramblingIsItsOwnInverse()
    {
        // Three bytes: mask = 03 XOR 6D = 6E.
        const auto scrambled = ScrambleFirmware(Bytes(Hex("A4 5B 00")));
        // A4 ^ 6E = CA, 5B ^ 6E = 35 and 00 ^ 6E = 6E.
        QCOMPARE(AsByteView(scrambled).toByteArray(), Hex("CA 35 6E"));
        // A second pass brings back the plain bytes.
        QCOMPARE(AsByteView(ScrambleFirmware(scrambled)).toByteArray(), Hex("A4 5B 00"));
    }

    void partsAndTheirBounds_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("end");
        QTest::newRow("part 1 runs to the end past other markers")
            << Hex("A5 5A 01 02 A3 5C 03") << 0 << 1 << 7;
        // Part 2 ends where the A3 5C marker begins, at offset 4. Part 3 then starts there and
        // runs to the end.
        QTest::newRow("part 2 up to part 3") << Hex("A4 5B 01 02 A3 5C 03") << 0 << 2 << 4;
        QTest::newRow("part 3 to the end") << Hex("A4 5B 01 02 A3 5C 03") << 4 << 3 << 7;
        QTest::newRow("part 2 stops at an A4 5C too") << Hex("A4 5B 01 A4 5C") << 0 << 2 << 3;
        QTest::newRow("part 4") << Hex("A2 5D 01 02") << 0 << 4 << 4;
        // A5 5B is a frame header, not a part marker, so number 0 means no part was found.
        QTest::newRow("no marker") << Hex("A5 5B 01") << 0 << 0 << 0;
        // One byte cannot hold a two-byte marker.
        QTest::newRow("one byte") << Hex("A5") << 0 << 0 << 0;
    }
    void partsAndTheirBounds()
    {
        QFETCH(QByteArray, image);
        QFETCH(int, offset);
        QFETCH(int, number);
        QFETCH(int, end);
        const auto bytes = Bytes(image);
        const FirmwarePart part = PartAt(bytes, std::size_t(offset));
        QCOMPARE(part.number, number);
        // Bounds are only checked for found parts, and the data starts just past the 2-byte
        // marker.
        if (number != 0) {
            QCOMPARE(int(part.dataStart), offset + 2);
            QCOMPARE(int(part.end), end);
        }
    }

    void findNextPart()
    {
        const auto image = Bytes(Hex("00 A3 00 5B A4 5B"));
        // A3 00 5B is not a marker because its bytes are not adjacent. The first marker is A4 5B
        // at offset 4.
        QCOMPARE(FindNextPart(image, 0), std::size_t(4));
        // No marker starts at offset 5 or later, so the image size is returned.
        QCOMPARE(FindNextPart(image, 5), image.size());
        // A start past the end comes back unchanged.
        QCOMPARE(FindNextPart(image, 9), std::size_t(9));
    }

    // 600 bytes are packets 0..2; the last one takes 88 bytes of the part
    // and what follows it in the image, zeros past the image.
    void packetsOfAPart()
    {
        const auto image = PartTwo(600, Hex("A3 5C 77"));
        const FirmwarePart part = PartAt(image, 0);
        // The data length leaves out the marker and stops before the A3 5C that follows.
        QCOMPARE(part.DataLength(), std::size_t(600));
        QCOMPARE(part.LastPacket(), std::size_t(2));
        const auto last = PacketOf(image, part, 2);
        QCOMPARE(last.size(), kPacketSize);
        // Byte 0 is the checksum, so last[1] is data byte 512 of the part.
        QCOMPARE(int(last[1]), int(512 % 251));
        // last[88] is data byte 599, the part's final byte.
        QCOMPARE(int(last[88]), int(599 % 251));
        QCOMPARE(AsByteView(last).toByteArray().mid(89, 4), Hex("A3 5C 77 00"));
        // 257 − 92 = 165 zeros past the end of the image.
        QCOMPARE(AsByteView(last).toByteArray().mid(92), QByteArray(165, '\0'));
        unsigned sum = 0;
        for (std::uint8_t byte : last)
            sum += byte;
        // The checksum byte makes the whole 257-byte packet sum to 0 mod 256.
        QCOMPARE(sum % 256, 0u);

        // 512 bytes: the third packet holds only what lies past the part.
        const auto exact = PartTwo(512);
        // 512 / 256 = 2, so the last packet index is 2 even though only two packets hold data.
        // Packet 2 is therefore all zeros.
        QCOMPARE(PartAt(exact, 0).LastPacket(), std::size_t(2));
        QCOMPARE(AsByteView(PacketOf(exact, PartAt(exact, 0), 2)).toByteArray(),
                 QByteArray(257, '\0'));
    }

    void packetChecksums_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("checksum");
        // 256 × 0x01 = 0x100, which is 0 mod 256, so the checksum is 00.
        QTest::newRow("all 01") << QByteArray(256, 0x01) << 0x00;
        // 256 × 0xFF = 0xFF00, also 0 mod 256.
        QTest::newRow("all FF") << QByteArray(256, char(0xFF)) << 0x00;
        // The data sums to 01, so the checksum is 0xFF.
        QTest::newRow("01 then zeros") << Hex("01") + QByteArray(255, '\0') << 0xFF;
    }
    void packetChecksums()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, checksum);
        const auto image = Bytes(Hex("A4 5B") + data);
        QCOMPARE(int(PacketOf(image, PartAt(image, 0), 0)[0]), checksum);
    }

    // A one-byte index carries 257 packets: 65,791 bytes at most.
    void packetLimit()
    {
        // 65791 / 256 rounds down to 256, the last index, which makes 257 packets. 65792 / 256 =
        // 257, which makes 258 packets.
        QCOMPARE(PartAt(PartTwo(65791), 0).LastPacket() + 1, kMaxPacketsPerPart);
        QCOMPARE(PartAt(PartTwo(65792), 0).LastPacket() + 1, kMaxPacketsPerPart + 1);
    }
};

QTEST_APPLESS_MAIN(TestFirmwareImage)
#include "tst_firmware_image.moc"
