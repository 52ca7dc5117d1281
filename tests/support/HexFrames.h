#pragma once

#include "ByteView.h"
#include "CommandFrame.h"
#include "FrameBuilder.h"

#include <QByteArray>

#include <algorithm>
#include <initializer_list>

// "A5 5B 02 ..." -> bytes; blanks are skipped.
inline QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

inline CommandFrame FrameOf(const QByteArray& bytes)
{
    CommandFrame frame{};
    std::copy_n(bytes.begin(), std::min<qsizetype>(bytes.size(), kFrameSize), frame.begin());
    return frame;
}

inline QByteArray BytesOf(const CommandFrame& frame)
{
    return AsByteView(frame).toByteArray();
}

// A sealed frame from A5 5B and the bytes from position 2 on, as the matrix
// would send it.
inline QByteArray ReplyFrame(std::initializer_list<int> fromByte2)
{
    CommandFrame frame{kFrameStart, kFrameSecond};
    std::size_t i = 2;
    for (int value : fromByte2)
        frame[i++] = static_cast<std::uint8_t>(value);
    SealFrame(frame);
    return BytesOf(frame);
}

// The same frame with its checksum off by one.
inline QByteArray Corrupted(QByteArray frame)
{
    frame[kChecksumIndex] = static_cast<char>(frame[kChecksumIndex] + 1);
    return frame;
}
