/*
 * Unscrambles firmware files and splits the image into numbered parts and fixed-size packets.
 * PartAt identifies a part by its marker and finds its end with FindNextPart. PacketOf then cuts
 * packet k of that part, with a checksum in front.
 */
#include "FirmwareImage.h"

#include "ByteSum.h"

std::vector<std::uint8_t> ScrambleFirmware(std::span<const std::uint8_t> bytes)
{
    // Only the low byte of the length matters: a file of 0x12345 bytes XORs every byte with 0x45 ^
    // 0x6D = 0x28.
    const auto mask = static_cast<std::uint8_t>((bytes.size() & 0xFF) ^ kFirmwareScramble);
    std::vector<std::uint8_t> result(bytes.begin(), bytes.end());
    for (std::uint8_t& byte : result)
        byte ^= mask;
    return result;
}

std::size_t FindNextPart(std::span<const std::uint8_t> image, std::size_t offset)
{
    // Stops one byte early so that offset + 1 stays in range; any A3 or A4 followed by any 5B or
    // 5C counts as a marker.
    for (; offset + 1 < image.size(); ++offset) {
        const std::uint8_t first = image[offset];
        const std::uint8_t second = image[offset + 1];
        if ((first == 0xA3 || first == 0xA4) && (second == 0x5B || second == 0x5C))
            return offset;
    }
    // The result is never less than image.size(): a scan that ran ends at size - 1 and is raised,
    // while a start already past the end is returned as it is.
    return std::max(offset, image.size());
}

FirmwarePart PartAt(std::span<const std::uint8_t> image, std::size_t offset)
{
    FirmwarePart part;
    if (offset + 1 >= image.size())
        return part;
    const std::uint8_t first = image[offset];
    const std::uint8_t second = image[offset + 1];
    if (first == 0xA5 && second == 0x5A)
        part.number = 1;
    else if (first == 0xA4 && second == 0x5B)
        part.number = 2;
    else if (first == 0xA3 && second == 0x5C)
        part.number = 3;
    else if (first == 0xA2 && second == 0x5D)
        part.number = 4;
    else
        return part;
    part.marker = offset;
    part.dataStart = offset + 2;
    // Part 1 claims the rest of the image, so any marker after it is carried inside its data.
    part.end = part.number == 1 ? image.size() : FindNextPart(image, part.dataStart);
    return part;
}

std::vector<std::uint8_t> PacketOf(std::span<const std::uint8_t> image, const FirmwarePart& part,
                                   std::size_t index)
{
    std::vector<std::uint8_t> packet(kPacketSize, 0);
    // Packet k reads from 256·k bytes into the part's data, so packet 2 of data starting at 10
    // reads from 522; the reads are bounded only by the image's size.
    const std::size_t from = part.dataStart + index * kPacketDataSize;
    for (std::size_t i = 0; i < kPacketDataSize && from + i < image.size(); ++i)
        packet[1 + i] = image[from + i];
    // Negating the sum of the 256 data bytes makes all 257 bytes add to 0 modulo 256.
    packet[0] = static_cast<std::uint8_t>(-ByteSum(std::span(packet).subspan(1)));
    return packet;
}
