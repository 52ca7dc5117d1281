// The device model fed arbitrary frames and raw blocks on two streams, with
// time moving on: it never fails, and every reply is a sealed frame.
#include "FuzzCheck.h"
#include "MatrixModel.h"

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    MatrixModel model({0x02, 0, 0, 0, 0, 1}, {127, 0, 0, 1});
    model.Faults().rebootMs = 50;
    MatrixModel::Stream streams[2] = {MatrixModel::Stream(model), MatrixModel::Stream(model)};
    std::int64_t now = 0;
    while (input.remaining_bytes() > 0) {
        const bool second = input.ConsumeBool();
        now += input.ConsumeIntegralInRange<int>(0, 3000);
        const auto chunk =
            input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(1, 400));
        for (const Bytes& reply : model.Receive(streams[second ? 1 : 0], chunk, now)) {
            CommandFrame frame{};
            Check(reply.size() == frame.size());
            std::copy(reply.begin(), reply.end(), frame.begin());
            Check(HasFrameHeader(frame) && IsFrameIntact(frame));
        }
        model.TakeNotes();
    }
    return 0;
}
