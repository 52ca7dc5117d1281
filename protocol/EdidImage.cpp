/*
 * Checks EDID files, packs an image for transfer and pulls out the fields an operator recognises a
 * display by. EdidFromFile decides what may become an EdidImage. SummarizeEdid reads the vendor
 * ID, product code, first detailed timing and monitor name from the base block only. DescribeEdid
 * turns that summary into one line of text.
 */
#include "EdidImage.h"

#include "ByteSum.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr std::array<std::uint8_t, 8> kHeader{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr std::size_t kExtensionCount = 126;
constexpr std::size_t kFirstDescriptor = 54;
constexpr std::size_t kDescriptorSize = 18;
constexpr std::uint8_t kMonitorNameTag = 0xFC;
} // namespace

std::optional<EdidImage> EdidFromFile(std::span<const std::uint8_t> file)
{
    if (file.size() != kEdidBlockSize && file.size() != kEdidImageSize)
        return std::nullopt;
    if (!std::equal(kHeader.begin(), kHeader.end(), file.begin()))
        return std::nullopt;
    const std::uint8_t extensions = file[kExtensionCount];
    const std::size_t blocks = file.size() / kEdidBlockSize;
    // The second clause accepts a 256-byte file whose count is 0. A 128-byte file with count 1
    // fails, because 2 != 1.
    if (extensions + 1u != blocks && !(extensions == 0 && blocks == 2))
        return std::nullopt;
    // Only the blocks the count declares are checksummed; in a 256-byte file with count 0, the
    // second block is never checked.
    for (std::size_t block = 0; block < std::min<std::size_t>(blocks, extensions + 1u); ++block) {
        if (ByteSum(file.subspan(block * kEdidBlockSize, kEdidBlockSize)) != 0)
            return std::nullopt;
    }
    EdidImage image{};
    std::copy(file.begin(), file.end(), image.begin());
    return image;
}

std::array<std::uint8_t, kEdidTransferSize> EdidTransferBlock(const EdidImage& image)
{
    std::array<std::uint8_t, kEdidTransferSize> block{};
    // Byte 0 and bytes 257..289 keep the zeros from value-initialisation.
    std::copy(image.begin(), image.end(), block.begin() + 1);
    return block;
}

EdidSummary SummarizeEdid(const EdidImage& image)
{
    EdidSummary summary;
    // The vendor ID packs three 5-bit letters, big-endian, where 1 is A: 0x10AC splits into 4, 5
    // and 12, giving DEL.
    const unsigned id = image[8] << 8 | image[9];
    for (int shift : {10, 5, 0})
        summary.manufacturer += static_cast<char>('@' + ((id >> shift) & 0x1F));
    // The product code is stored little-endian, low byte first.
    summary.productCode = static_cast<std::uint16_t>(image[10] | image[11] << 8);
    summary.hasExtension = image[kExtensionCount] == 1;

    // Walks the four 18-byte descriptors at 54, 72, 90 and 108; the bound of 126 stops before the
    // extension count and the checksum.
    for (std::size_t at = kFirstDescriptor; at + kDescriptorSize <= kEdidBlockSize - 2;
         at += kDescriptorSize) {
        const auto d = std::span<const std::uint8_t>(image).subspan(at, kDescriptorSize);
        const unsigned pixelClock = d[0] | d[1] << 8; // 10 kHz units
        if (pixelClock != 0) {
            if (summary.width != 0)
                continue; // the first timing is the preferred one
            // Active and blanking counts are 12 bits each: the low 8 bits sit in their own byte
            // and the high 4 in a nibble of a shared byte.
            summary.width = static_cast<int>(d[2] | (d[4] & 0xF0) << 4);
            const int hBlank = static_cast<int>(d[3] | (d[4] & 0x0F) << 8);
            summary.height = static_cast<int>(d[5] | (d[7] & 0xF0) << 4);
            const int vBlank = static_cast<int>(d[6] | (d[7] & 0x0F) << 8);
            summary.interlaced = (d[17] & 0x80) != 0;
            // Refresh is the pixel clock divided by total pixels per frame, rounded to the nearest
            // hertz: 14850 × 10 kHz over 2200 × 1125 gives 60.
            const long long total = 1LL * (summary.width + hBlank) * (summary.height + vBlank);
            if (total > 0)
                summary.refreshHz = static_cast<int>((pixelClock * 10000LL + total / 2) / total);
            if (summary.interlaced)
                summary.height *= 2; // the timing counts the lines of one field
        } else if (d[3] == kMonitorNameTag && summary.monitorName.empty()) {
            // The name starts at byte 5 and ends at a line feed or after 13 characters; bytes that
            // are not printable become '?', and trailing space padding is trimmed.
            for (std::size_t i = 5; i < kDescriptorSize && d[i] != 0x0A; ++i)
                summary.monitorName +=
                    (d[i] >= 0x20 && d[i] < 0x7F) ? static_cast<char>(d[i]) : '?';
            while (!summary.monitorName.empty() && summary.monitorName.back() == ' ')
                summary.monitorName.pop_back();
        }
    }
    return summary;
}

std::string DescribeEdid(const EdidSummary& summary)
{
    // Eight bytes hold the four hex digits of any 16-bit code plus the terminator.
    char code[8];
    std::snprintf(code, sizeof code, "%04X", summary.productCode);
    std::string text = summary.manufacturer + " " + code;
    if (!summary.monitorName.empty())
        text += " \"" + summary.monitorName + "\"";
    if (summary.width > 0) {
        text += ", " + std::to_string(summary.width) + "\u00d7" + std::to_string(summary.height) +
                (summary.interlaced ? "i" : "") + " @ " + std::to_string(summary.refreshHz) + " Hz";
    }
    text += summary.hasExtension ? ", with an extension block" : ", no extension block";
    return text;
}
