#pragma once

#include "Outcome.h"

#include <QObject>

#include <deque>
#include <functional>

// Requests from many clients for one matrix: one on the link at a time, in
// the order they came, each ending in its own outcome. A request waiting its
// turn is never told "busy".
class RequestQueue : public QObject {
    Q_OBJECT
public:
    // Tells how the request ended; called exactly once.
    using Done = std::function<void(const Outcome& outcome)>;
    // Starts the request's operation on the engines; it calls `done` when
    // that operation has ended.
    using Start = std::function<void(Done done)>;

    explicit RequestQueue(QObject* parent = nullptr) : QObject(parent) {}

    void Enqueue(Start start, Done done);
    // Requests waiting, and the one under way.
    qsizetype Pending() const { return qsizetype(waiting_.size()) + (running_ ? 1 : 0); }

private:
    struct Request {
        Start start;
        Done done;
    };
    void StartNext();

    std::deque<Request> waiting_;
    bool running_ = false;
};
