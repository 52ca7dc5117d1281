/*
 * Computes and checks the 13-byte frame checksum: the last byte is chosen so that all bytes sum to
 * 0 modulo 256, and SealFrame writes it in place.
 */
#include "CommandFrame.h"

#include "ByteSum.h"

std::uint8_t FrameChecksum(const CommandFrame& frame)
{
    // If bytes 0..11 sum to 0x30, the result is 256 - 0x30 = 0xD0; a sum of 0 gives 256, which
    // narrows to 0.
    return static_cast<std::uint8_t>(256u - ByteSum(std::span(frame).first(kChecksumIndex)));
}

void SealFrame(CommandFrame& frame)
{
    frame[kChecksumIndex] = FrameChecksum(frame);
}

bool HasFrameHeader(const CommandFrame& frame)
{
    return frame[0] == kFrameStart && frame[1] == kFrameSecond;
}

bool IsFrameIntact(const CommandFrame& frame)
{
    return ByteSum(frame) == 0;
}

bool IsStandbyFrame(const CommandFrame& frame)
{
    return frame[2] == 0x88 && frame[3] == 0x88;
}
