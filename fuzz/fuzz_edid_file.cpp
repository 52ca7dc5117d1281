// Any file may be offered as an EDID: what the check takes is a whole image
// whose blocks sum to zero, and any image can be described.
#include "ByteSum.h"
#include "EdidImage.h"
#include "FuzzCheck.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> file(data, size);
    if (const auto image = EdidFromFile(file)) {
        Check(size == kEdidBlockSize || size == kEdidImageSize);
        Check(ByteSum(std::span(*image).first(kEdidBlockSize)) == 0);
        Check(std::equal(file.begin(), file.end(), image->begin()));
        Check(std::all_of(image->begin() + std::ptrdiff_t(size), image->end(),
                          [](std::uint8_t byte) { return byte == 0; }));
        Check(!DescribeEdid(SummarizeEdid(*image)).empty());
    }
    EdidImage any{};
    std::copy_n(data, std::min(size, any.size()), any.begin());
    const EdidSummary summary = SummarizeEdid(any);
    Check(summary.manufacturer.size() == 3 && summary.width >= 0 && summary.refreshHz >= 0);
    DescribeEdid(summary);
    return 0;
}
