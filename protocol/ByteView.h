#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <span>

// Received bytes as the protocol core takes them.
inline std::span<const std::uint8_t> AsBytes(QByteArrayView bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()),
            static_cast<std::size_t>(bytes.size())};
}

// A frame or block of the protocol core as Qt carries it.
inline QByteArrayView AsByteView(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}
