/*
 * Converts a six-byte MAC address to and from colon-separated hex text; parsing accepts either
 * letter case, and formatting writes upper case.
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
    // Six two-digit groups and five colons make 17 characters, e.g. 00:1A:2B:3C:4D:5E.
    constexpr std::size_t kLength = 6 * 3 - 1;
    if (text.size() != kLength)
        return std::nullopt;
    MacAddress mac{};
    for (std::size_t i = 0; i < mac.size(); ++i) {
        const int high = HexDigitValue(text[3 * i]);
        const int low = HexDigitValue(text[3 * i + 1]);
        // The last group has no colon after it, so the separator is checked only after the first
        // five groups.
        if (high < 0 || low < 0 || (i + 1 < mac.size() && text[3 * i + 2] != ':'))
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
