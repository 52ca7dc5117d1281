#pragma once

#include "Answer.h"
#include "MatrixSize.h"

#include <QMap>

// What a switch or a routing read found: the input each output reported
// (over the serial link, as the matrix sent it, whatever the value).
class RoutingAnswer : public Answer {
public:
    const QMap<int, int>& Routing() const { return routing_; }
    void Shows(int output, int input) { routing_.insert(output, input); }

private:
    QMap<int, int> routing_;
};

// The size the matrix reported.
class SizeAnswer : public Answer {
public:
    MatrixSize size;
};
