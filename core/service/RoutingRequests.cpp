/*
 * Wraps engine operations as requests on the RequestQueue. Each start lambda attaches to engine
 * signals, runs the operation and calls `ended` when it is over; the queue then passes that
 * outcome to the done lambda. The results are gathered in a shared_ptr that both lambdas hold,
 * because they run at different times.
 */
#include "RoutingRequests.h"

void RoutingRequests::ReadRouting(RoutingRead done)
{
    auto routing = std::make_shared<QMap<int, int>>();
    queue_.Enqueue(
        [this, routing](RequestQueue::Done ended) {
            // The connections use this object as their context, so deleting it drops them and
            // later reads do not write into this routing.
            auto* read = new QObject(&engine_);
            QObject::connect(&engine_, &MatrixEngine::inputReported, read,
                             [routing](int output, int input) { routing->insert(output, input); });
            QObject::connect(&engine_, &PageEngine::operationEnded, read,
                             [read, ended](const Outcome& outcome) {
                                 // Deleted later, not at once, because this runs inside a signal
                                 // that the object's own connection receives.
                                 read->deleteLater();
                                 ended(outcome);
                             });
            engine_.ReadRouting();
        },
        [routing, done = std::move(done)](const Outcome& outcome) {
            // A failed read hands the caller an empty map, not a partial one.
            done(outcome, outcome.Succeeded() ? *routing : QMap<int, int>{});
        });
}

void RoutingRequests::SetOutputs(const QList<std::pair<int, int>>& wanted, OutputsSet done)
{
    auto results = std::make_shared<QList<OutputResult>>();
    queue_.Enqueue(
        [this, wanted, results](RequestQueue::Done ended) {
            auto* batch = new RoutingBatch(engine_, &engine_);
            QObject::connect(batch, &RoutingBatch::finished, batch,
                             [batch, results, ended](const Outcome& outcome) {
                                 *results = batch->Results();
                                 batch->deleteLater();
                                 ended(outcome);
                             });
            batch->Run(wanted);
        },
        [results, done = std::move(done)](const Outcome& outcome) { done(outcome, *results); });
}
