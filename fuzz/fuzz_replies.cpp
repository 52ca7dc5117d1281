// Any 13 bytes from the matrix decode to a meaning or to none, without
// reading past the frame; a frame that is a routing reply says which output.
// Any datagram has a meaning too.
#include "FrameMeaning.h"
#include "FuzzCheck.h"
#include "NetDatagrams.h"
#include "Replies.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CommandFrame frame{};
    std::copy_n(data, std::min(size, frame.size()), frame.begin());
    const std::string reply = DescribeReply(frame);
    Check(reply.rfind("reply: ", 0) == 0);
    Check(!DescribeRequest(frame).empty());
    if (const auto routing = DecodeRoutingReply(frame))
        Check(routing->output == frame[FramePos::kB4]);
    if (const auto file = DecodeEdidFileReply(frame))
        Check(!(file->ready && file->result));
    for (std::uint16_t port : {kSearchPort, kNetConfigPort})
        Check(!DescribeDatagram(port, std::span(data, size)).empty());
    return 0;
}
