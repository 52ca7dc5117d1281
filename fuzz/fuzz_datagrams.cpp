// The discovery and configuration decoders take any datagram; what they
// accept encodes and decodes to the same record. MACs as text likewise.
#include "FuzzCheck.h"
#include "MacText.h"
#include "NetDatagrams.h"

#include <string_view>

namespace {
bool Same(const NetConfigRequest& a, const NetConfigRequest& b)
{
    return a.target == b.target && a.ip == b.ip && a.gateway == b.gateway && a.mask == b.mask &&
           a.automatic == b.automatic && a.newMac == b.newMac && a.status == b.status;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);

    if (const auto answer = DecodeSearchAnswer(bytes)) {
        const auto again = DecodeSearchAnswer(EncodeSearchAnswer(*answer));
        Check(again && again->mac == answer->mac && again->ip == answer->ip);
    }
    if (const auto request = DecodeNetConfig(bytes)) {
        const auto encoded = EncodeNetConfig(*request);
        Check(encoded.size() == kNetConfigSize);
        const auto again = DecodeNetConfig(encoded);
        Check(again && Same(*again, *request));
    }

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto mac = ParseMac(text)) {
        const std::string formatted = FormatMac(*mac);
        Check(ParseMac(formatted) == mac);
    }
    return 0;
}
