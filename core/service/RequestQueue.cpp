#include "RequestQueue.h"

#include <QTimer>

void RequestQueue::Enqueue(Start start, Done done)
{
    waiting_.push_back({std::move(start), std::move(done)});
    if (!running_)
        StartNext();
}

void RequestQueue::StartNext()
{
    if (waiting_.empty()) {
        running_ = false;
        return;
    }
    running_ = true;
    Request request = std::move(waiting_.front());
    waiting_.pop_front();
    request.start([this, done = std::move(request.done)](const Outcome& outcome) {
        done(outcome);
        // The next one starts after this outcome's handlers have run, and
        // not inside them; till then the queue counts as busy, so that a
        // request that comes meanwhile waits its turn too.
        QMetaObject::invokeMethod(this, &RequestQueue::StartNext, Qt::QueuedConnection);
    });
}
