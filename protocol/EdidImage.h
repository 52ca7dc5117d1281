#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The 256 bytes an input presents: a base block and one extension block.
constexpr std::size_t kEdidImageSize = 256;
constexpr std::size_t kEdidBlockSize = 128;
using EdidImage = std::array<std::uint8_t, kEdidImageSize>;

// The image an EDID file holds, or nullopt when the file is no EDID a matrix
// can take: 128 or 256 bytes, the 00 FF .. FF 00 header, an extension count
// of 0 or 1 (1 only in a 256-byte file) and every block summing to 0. A
// 128-byte file fills the first half; the second half is zeros.
std::optional<EdidImage> EdidFromFile(std::span<const std::uint8_t> file);

// The raw block that follows the EDID data header: a zero, the 256 bytes of
// the image and 33 zeros.
constexpr std::size_t kEdidTransferSize = 290;
std::array<std::uint8_t, kEdidTransferSize> EdidTransferBlock(const EdidImage& image);
// The image such a block carries.
inline std::span<const std::uint8_t> EdidInTransferBlock(std::span<const std::uint8_t> block)
{
    return block.subspan(1, kEdidImageSize);
}

// What an operator recognises a display by.
struct EdidSummary {
    std::string manufacturer; // three letters, "DEL"
    std::uint16_t productCode = 0;
    std::string monitorName; // empty when the EDID names none
    // The first detailed timing: width, height and refresh, 0 when absent.
    int width = 0;
    int height = 0;
    int refreshHz = 0;
    bool interlaced = false;
    bool hasExtension = false;
};

EdidSummary SummarizeEdid(const EdidImage& image);
// "DEL A0C5 "DELL U2415", 1920×1200 @ 60 Hz, with an extension block"
std::string DescribeEdid(const EdidSummary& summary);
