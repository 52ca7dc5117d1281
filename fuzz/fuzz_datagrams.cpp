// The discovery and configuration decoders take any datagram; what they
// accept encodes and decodes to the same record. MACs as text likewise, and
// the configuration form: what it lets through is a request a matrix can take.
#include "FuzzCheck.h"
#include "MacText.h"
#include "NetConfigForm.h"
#include "NetDatagrams.h"

#include <algorithm>
#include <string_view>
#include <vector>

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

    // The form's fields, one a line: matrix MAC, mode, four octets, six bytes.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size() && lines.size() < 12) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    lines.resize(12);
    NetConfigForm form;
    form.matrixMac = lines[0];
    form.automatic = lines[1] == "auto";
    std::copy_n(lines.begin() + 2, 4, form.octets.begin());
    std::copy_n(lines.begin() + 6, 6, form.macBytes.begin());
    const NetConfigCheck check = CheckNetConfig(form);
    Check(check.request.has_value() == check.error.empty());
    if (check.request) {
        Check((check.request->newMac[0] & 0x01) == 0);
        const auto again = DecodeNetConfig(EncodeNetConfig(*check.request));
        Check(again && Same(*again, *check.request));
        Check(form.automatic || (check.request->ip[0] != 0 && check.request->ip[0] < 224 &&
                                 check.request->ip[0] != 127));
    }
    return 0;
}
