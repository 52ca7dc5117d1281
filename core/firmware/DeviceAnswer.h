#pragma once

#include "Answer.h"
#include "MatrixSize.h"

#include <QString>

// What the device information read found: the model ("HDMI MATRIX 4x4"),
// the firmware's version and the size, as far as the matrix told them.
class DeviceAnswer : public Answer {
public:
    QString device;
    QString version;
    MatrixSize size;
};
