#pragma once

#include "PortLetters.h"

// How many inputs and outputs a matrix has, as its size query reports them.
// The protocol numbers ports 1..8; the controller's page shows four of each.
struct MatrixSize {
    static constexpr int kMostPorts = 8;
    int inputs = 4;
    int outputs = 4;

    bool Holds(bool input, int port) const
    {
        return port >= 1 && port <= (input ? inputs : outputs);
    }
    bool IsValid() const
    {
        return inputs >= 1 && inputs <= kMostPorts && outputs >= 1 && outputs <= kMostPorts;
    }
    // "1..8" or "A..D": the ports of a side.
    QString Range(bool input) const
    {
        const int last = input ? inputs : outputs;
        return PortKey(input, 1) + QStringLiteral("..") + PortKey(input, last);
    }
    QString Text() const { return QStringLiteral("%1x%2").arg(inputs).arg(outputs); }
    bool operator==(const MatrixSize&) const = default;
};
