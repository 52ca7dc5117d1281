#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The firmware a matrix takes: parts, each a two-byte marker and its data,
// written in packets of 256 data bytes with a checksum in front.
constexpr std::size_t kFirmwareCapacity = 200000;
constexpr std::size_t kPacketDataSize = 256;
constexpr std::size_t kPacketSize = kPacketDataSize + 1;
// Packet indices travel as one byte after the first packet.
constexpr std::size_t kMaxPacketsPerPart = 257;

// Files are stored scrambled: every byte XORed with the low byte of the file
// length XOR this constant. The same XOR restores the image.
constexpr std::uint8_t kFirmwareScramble = 0x6D;
std::vector<std::uint8_t> ScrambleFirmware(std::span<const std::uint8_t> bytes);

struct FirmwarePart {
    int number = 0;            // 1..4; 0 when no marker stands at the offset
    std::size_t marker = 0;    // offset of the marker
    std::size_t dataStart = 0; // marker + 2
    std::size_t end = 0;       // where the part's data ends
    std::size_t DataLength() const { return end - dataStart; }
    // Index of the part's last packet: a part of L bytes is packets 0..L/256.
    std::size_t LastPacket() const { return DataLength() / kPacketDataSize; }
};

// The first offset at or after `offset` where a part 2 or 3 marker stands
// (A3/A4 then 5B/5C), or the image's end.
std::size_t FindNextPart(std::span<const std::uint8_t> image, std::size_t offset);

// The part whose marker stands at `offset`. Part 1 (A5 5A) runs to the end
// of the image; parts 2 (A4 5B), 3 (A3 5C) and 4 (A2 5D) to the next marker.
FirmwarePart PartAt(std::span<const std::uint8_t> image, std::size_t offset);

// Packet k of `part`: the checksum that makes all 257 bytes sum to 0, then
// 256 data bytes; bytes past the image are zeros.
std::vector<std::uint8_t> PacketOf(std::span<const std::uint8_t> image, const FirmwarePart& part,
                                   std::size_t index);
