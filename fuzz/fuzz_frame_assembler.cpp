// The framer fed in random chunk sizes finds exactly the frames a
// byte-by-byte feed finds, in the same order, and never holds a whole frame.
#include "FrameAssembler.h"
#include "FuzzCheck.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

namespace {
// Owns the frames found and an assembler whose callback appends to them; the lambda holds this, so
// a Collected must stay where it was built and never be copied or moved.
struct Collected {
    std::vector<CommandFrame> frames;
    FrameAssembler assembler{[this](const CommandFrame& frame) { frames.push_back(frame); }};
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    // Up to 16 leading bytes choose the chunk sizes; all the rest is the byte stream.
    const std::vector<std::uint8_t> chunkSizes = input.ConsumeBytes<std::uint8_t>(16);
    const std::vector<std::uint8_t> stream = input.ConsumeRemainingBytes<std::uint8_t>();

    Collected oneByOne;
    for (std::uint8_t byte : stream) {
        oneByOne.assembler.Push(byte);
        Check(oneByOne.assembler.Pending() < kFrameSize);
    }

    Collected chunked;
    std::size_t offset = 0;
    for (std::size_t i = 0; offset < stream.size(); ++i) {
        // Each size byte plus one gives 1 to 256 bytes, cycled: sizes {0, 9} feed 1, 10, 1, 10,
        // ... bytes, and no size bytes feed one byte at a time.
        const std::size_t want = chunkSizes.empty() ? 1 : chunkSizes[i % chunkSizes.size()] + 1;
        const std::size_t take = std::min(want, stream.size() - offset);
        chunked.assembler.Push(std::span(stream).subspan(offset, take));
        offset += take;
        Check(chunked.assembler.Pending() < kFrameSize);
    }

    Check(chunked.frames == oneByOne.frames);
    // The unfinished tail left over must also match, not only the frames.
    Check(chunked.assembler.Pending() == oneByOne.assembler.Pending());
    for (const CommandFrame& frame : chunked.frames)
        Check(HasFrameHeader(frame));
    return 0;
}
