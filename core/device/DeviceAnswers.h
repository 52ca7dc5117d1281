#pragma once

#include "Answer.h"

#include <QMap>

// What a status read found: for each port read, whether a device is
// connected to it.
class PortStatusAnswer : public Answer {
public:
    QMap<int, bool> inputs;
    QMap<int, bool> outputs;
};

// The beep's setting as the matrix last told it.
class BeepAnswer : public Answer {
public:
    bool on = false;
};
