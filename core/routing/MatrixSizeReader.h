#pragma once

#include "CommandFrame.h"
#include "Exchange.h"
#include "MatrixSize.h"

class RoutingEngine;

// Asks the matrix how many inputs and outputs it has.
class MatrixSizeReader {
public:
    explicit MatrixSizeReader(RoutingEngine& engine);

    Exchange& Waiting() { return exchange_; }
    void Start();
    void OnReply(const CommandFrame& frame, MatrixSize size);

private:
    RoutingEngine& engine_;
    Exchange exchange_;
};
