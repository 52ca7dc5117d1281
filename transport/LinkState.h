#pragma once

#include <QString>

enum class Transport { Serial, Tcp };

struct LineSettings {
    int baud = 19200;
    char parity = 'N';
    int dataBits = 8;
    int stopBits = 2;
};

constexpr quint16 kMatrixTcpPort = 8000;

// What every sender consults before it sends: the transport the operator
// chose and the state of both links.
struct LinkState {
    Transport transport = Transport::Serial;
    bool comConnected = false;
    // System name or path of the serial port the operator connected.
    QString comPortName;
    LineSettings lineSettings;
    // The operator's TCP connection is up (set by the connection check).
    bool tcpLinkOpen = false;
    // The current socket reported a completed connection.
    bool sockConnected = false;
    QString matrixIp;
    // MAC of the current matrix as the search found it, twelve hex digits;
    // empty when it is not known.
    QString matrixMac;

    bool IsTcp() const { return transport == Transport::Tcp; }
};
