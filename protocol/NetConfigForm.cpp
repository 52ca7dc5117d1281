/*
 * Checks the network configuration dialog's fields and turns them into a NetConfigRequest ready to
 * encode, or into a sentence telling the operator what is wrong. The fields are checked in a fixed
 * order: the target MAC, then the address octets (static addressing only), then the new MAC. The
 * first failure is the one reported, and nothing partial is returned.
 */
#include "NetConfigForm.h"

#include "MacText.h"

namespace {

std::optional<std::uint8_t> HexByte(const std::string& text)
{
    if (text.size() != 2 || HexDigitValue(text[0]) < 0 || HexDigitValue(text[1]) < 0)
        return std::nullopt;
    return static_cast<std::uint8_t>(HexDigitValue(text[0]) << 4 | HexDigitValue(text[1]));
}

std::optional<std::uint8_t> Octet(const std::string& text)
{
    // At most three digits are allowed, so the value cannot pass 999 before the range test;
    // leading zeros pass, and "007" gives 7.
    if (text.empty() || text.size() > 3)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

// A host address within its /24 that a matrix can be given.
bool UsableHost(const Ipv4Address& ip, bool allowLoopback)
{
    if (ip[0] == 0 || ip[0] >= 224) // "this network", multicast, reserved, broadcast
        return false;
    if (ip[0] == 127 && !allowLoopback)
        return false;
    return ip[3] != 0 && ip[3] != 255; // network and broadcast of the /24
}

std::string Dotted(const Ipv4Address& ip)
{
    return std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." +
           std::to_string(ip[3]);
}

NetConfigCheck Refuse(std::string why)
{
    return {std::nullopt, std::move(why)};
}

} // namespace

std::string MacDigits(const MacAddress& mac)
{
    // Drops the colons from FormatMac's text, leaving the twelve-digit form that ParseMac accepts
    // and that matrixMac holds.
    std::string text = FormatMac(mac);
    std::erase(text, ':');
    return text;
}

NetConfigCheck CheckNetConfig(const NetConfigForm& form)
{
    const auto target = ParseMac(form.matrixMac);
    if (!target)
        return Refuse("Search for the matrix first: its MAC is not known yet.");
    NetConfigRequest request;
    request.target = *target;
    request.automatic = form.automatic;
    // Automatic addressing leaves ip, gateway and mask at their zero defaults.
    if (!form.automatic) {
        for (std::size_t i = 0; i < form.octets.size(); ++i) {
            const auto octet = Octet(form.octets[i]);
            if (!octet)
                return Refuse("IP address field " + std::to_string(i + 1) +
                              " must be a number from 0 to 255.");
            request.ip[i] = *octet;
        }
        if (!UsableHost(request.ip, form.allowLoopback))
            return Refuse(Dotted(request.ip) + " is not an address a matrix can use.");
        request.gateway = {request.ip[0], request.ip[1], request.ip[2], 1};
        request.mask = {255, 255, 255, 0};
    }
    for (std::size_t i = 0; i < form.macBytes.size(); ++i) {
        const auto byte = HexByte(form.macBytes[i]);
        if (!byte)
            return Refuse("MAC field " + std::to_string(i + 1) +
                          " must be two hexadecimal digits.");
        request.newMac[i] = *byte;
    }
    // The new MAC bytes are checked even for automatic addressing. Bit 0 of the first byte marks a
    // group address, so a first byte of 03 is refused, and so is a MAC of all zeros.
    const bool allZero = request.newMac == MacAddress{};
    if (allZero || (request.newMac[0] & 0x01) != 0)
        return Refuse("The MAC must be a unicast address, not " + FormatMac(request.newMac) + ".");
    return {request, {}};
}
