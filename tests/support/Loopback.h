#pragma once

#include "NetDatagrams.h"

#include <QRandomGenerator>
#include <QString>

// A loopback address that no other test run picks, as far as chance goes:
// 127.A.B.C with A above the 127.0/16 the demo's simulator uses and room
// for a few matrices above C.
inline QString RandomLoopback()
{
    QRandomGenerator& random = *QRandomGenerator::system();
    return QStringLiteral("127.%1.%2.%3")
        .arg(random.bounded(32, 224))
        .arg(random.bounded(0, 256))
        .arg(random.bounded(1, 200));
}

// A locally administered MAC of the test's own, with room for --count.
inline MacAddress RandomMac()
{
    QRandomGenerator& random = *QRandomGenerator::system();
    MacAddress mac{0x02};
    for (std::size_t i = 1; i < 5; ++i)
        mac[i] = static_cast<std::uint8_t>(random.bounded(256));
    mac[5] = 0x01;
    return mac;
}
