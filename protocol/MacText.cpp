/*
 * Converts six-byte MAC addresses to and from hex text; HexDigitValue is shared by the parser and
 * by the network configuration form.
 */
#include "MacText.h"

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<MacAddress> ParseMac(std::string_view text)
{
    constexpr std::size_t kDigitsOnly = 6 * 2;
    constexpr std::size_t kSeparated = 6 * 3 - 1;
    if (text.size() != kDigitsOnly && text.size() != kSeparated)
        return std::nullopt;
    // Twelve characters mean digit pairs two apart. Seventeen mean pairs three apart, with the
    // separator taken from the first gap and required in every later gap, so "02:4D-58:53:00:01"
    // is refused. The last pair has no gap after it.
    const std::size_t stride = text.size() == kDigitsOnly ? 2 : 3;
    const char separator = stride == 3 ? text[2] : '\0';
    if (stride == 3 && separator != ':' && separator != '-')
        return std::nullopt;
    MacAddress mac{};
    for (std::size_t i = 0; i < mac.size(); ++i) {
        const int high = HexDigitValue(text[stride * i]);
        const int low = HexDigitValue(text[stride * i + 1]);
        if (high < 0 || low < 0 ||
            (stride == 3 && i + 1 < mac.size() && text[stride * i + 2] != separator))
            return std::nullopt;
        mac[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return mac;
}

std::string FormatMac(const MacAddress& mac)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t byte : mac) {
        if (!text.empty())
            text += ':';
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}
