// Any line on the simulator's control channel is applied or refused; the
// fault counts stay within their bounds however often lines repeat.
#include "ControlCommand.h"
#include "FuzzCheck.h"

#include <string>

namespace {
bool InBounds(int count)
{
    return count >= 0 && count <= 1000000;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MatrixModel model({0x02, 0, 0, 0, 0, 1}, {127, 0, 0, 1});
    std::string text(reinterpret_cast<const char*>(data), size);
    // Lines as the channel splits them.
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        ApplyControlLine(text.substr(start, end - start), model);
        start = end + 1;
    }
    const FaultPlan& plan = model.Faults();
    Check(InBounds(plan.corruptNext) && InBounds(plan.splitNext) && InBounds(plan.mergeNext));
    for (const auto& [command, count] : plan.dropReplies)
        Check(InBounds(count));
    return 0;
}
