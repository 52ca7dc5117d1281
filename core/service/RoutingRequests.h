#pragma once

#include "MatrixEngine.h"
#include "RequestQueue.h"
#include "RoutingBatch.h"

#include <QMap>

#include <memory>

// The routing operations a service offers, each a request on the queue:
// read the routing of every output, and set outputs in order, confirmed by
// reading the routing back.
class RoutingRequests {
public:
    RoutingRequests(MatrixEngine& engine, RequestQueue& queue) : engine_(engine), queue_(queue) {}

    // The input each output shows, when it ends well.
    using RoutingRead = std::function<void(const Outcome&, const QMap<int, int>& routing)>;
    void ReadRouting(RoutingRead done);
    // (output, input) pairs in order; the results say, output by output,
    // what the matrix showed afterwards.
    using OutputsSet = std::function<void(const Outcome&, const QList<OutputResult>& results)>;
    void SetOutputs(const QList<std::pair<int, int>>& wanted, OutputsSet done);

private:
    MatrixEngine& engine_;
    RequestQueue& queue_;
};
