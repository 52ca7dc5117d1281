/*
 * Builds sealed command frames from a layout and a list of values: each layout names the byte
 * positions its values fill in order, and two layouts also add one fixed byte. The header is
 * written first and the checksum last, so every returned frame passes IsFrameIntact.
 */
#include "FrameBuilder.h"

#include <array>
#include <cstdint>

namespace {

struct LayoutTable {
    std::array<std::uint8_t, 6> positions;
    std::size_t positionCount;
    // Zero can mark "no constant" because byte 0 always holds the start byte.
    std::uint8_t constantPosition; // 0 when the layout has no constant byte
    std::uint8_t constantValue;
};

LayoutTable TableOf(FrameLayout layout)
{
    switch (layout) {
    case FrameLayout::General:
        // Group, command and byte 4; values {1, 2, 0} give A5 5B 01 02 00, then zeros and the
        // checksum.
        return {{2, 3, 4}, 3, 0, 0};
    case FrameLayout::Matrix:
        return {{2, 3, 4, 6}, 4, 0, 0};
    case FrameLayout::Edid:
        return {{2, 3, 4, 5, 6}, 5, 0, 0};
    case FrameLayout::EdidHeader:
        return {{2, 3, 4, 5, 6}, 5, 7, 0x01};
    case FrameLayout::Upgrade:
        return {{2, 3, 4, 7, 8, 10}, 6, 0, 0};
    case FrameLayout::UpgradeLastHeader:
        return {{2, 3, 4, 7, 8, 10}, 6, 6, 0xFE};
    }
    // A layout value missing from the switch fills no positions, giving only the header, zeros and
    // the checksum.
    return {{}, 0, 0, 0};
}

} // namespace

std::size_t FrameLayoutArity(FrameLayout layout)
{
    return TableOf(layout).positionCount;
}

CommandFrame BuildFrame(FrameLayout layout, std::span<const int> values)
{
    const LayoutTable table = TableOf(layout);
    CommandFrame frame{};
    frame[0] = kFrameStart;
    frame[1] = kFrameSecond;
    std::size_t index = 0;
    for (int value : values) {
        // Values beyond the layout's arity are ignored; missing values leave their bytes at zero.
        if (index == table.positionCount)
            break;
        // Only the low 8 bits are kept, so 0x1FE becomes FE and -1 becomes FF.
        frame[table.positions[index++]] = static_cast<std::uint8_t>(value & 0xFF);
    }
    // Both constant positions, 7 and 6, lie outside their layouts' value positions, so no value
    // can overwrite them.
    if (table.constantPosition != 0)
        frame[table.constantPosition] = table.constantValue;
    SealFrame(frame);
    return frame;
}
