#pragma once

#include "MatrixSize.h"
#include "MatrixStore.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// A fuzz input read as a matrix of 1..8 inputs and outputs (its first
// byte), then a first line and what follows it.
struct LineAndRest {
    MatrixSize matrix;
    QString line;
    QByteArray rest;
};

inline LineAndRest ReadLineAndRest(const std::uint8_t* data, std::size_t size)
{
    LineAndRest input{{data[0] % 8 + 1, data[0] / 8 % 8 + 1}, {}, {}};
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qsizetype split = bytes.indexOf('\n');
    input.line = QString::fromUtf8(split < 0 ? bytes : bytes.left(split));
    input.rest = split < 0 ? QByteArray() : bytes.mid(split + 1);
    return input;
}

// Names a word may resolve to: two that differ only in case, and outputs
// near both ends.
inline PortNames FuzzPortNames()
{
    PortNames names;
    names.inputs = {{1, QStringLiteral("Blu-ray")}, {2, QStringLiteral("blu-ray")}};
    names.outputs = {{2, QStringLiteral("Projector")}, {8, QStringLiteral("Stage")}};
    return names;
}
