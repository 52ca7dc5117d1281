/*
 * Collects pushed bytes into 13-byte frames and hands each complete frame to the handler. The span
 * overload feeds its bytes one at a time, and Reset discards any partial frame.
 */
#include "FrameAssembler.h"

#include <utility>

FrameAssembler::FrameAssembler(FrameHandler handler) : handler_(std::move(handler)) {}

void FrameAssembler::Push(std::uint8_t byte)
{
    // A byte that breaks A5 5B restarts the search at that same byte, so in A5 A5 5B the second A5
    // becomes the start.
    if (count_ == 1 && byte != kFrameSecond)
        count_ = 0;
    if (count_ == 0 && byte != kFrameStart)
        return;
    buffer_[count_++] = byte;
    if (count_ < kFrameSize)
        return;
    // The count is cleared before the handler runs, so any bytes the handler pushes begin a new
    // frame.
    count_ = 0;
    // Copy first: the handler may push further bytes into this assembler.
    const CommandFrame frame = buffer_;
    if (handler_)
        handler_(frame);
}

void FrameAssembler::Push(std::span<const std::uint8_t> bytes)
{
    for (std::uint8_t byte : bytes)
        Push(byte);
}

void FrameAssembler::Reset()
{
    count_ = 0;
}
