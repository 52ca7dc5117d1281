#pragma once

#include "Outcome.h"

#include <QList>
#include <QMap>
#include <QObject>

#include <optional>
#include <utility>

class RoutingEngine;

// What became of one output of a batch.
struct OutputResult {
    int output = 0;
    int wanted = 0;
    // The output showed another input before: it is switched.
    bool needed = true;
    // How its switch ended; not sent when an earlier one stopped the batch.
    std::optional<Outcome> sent;
    // The input the read-back found; none when it did not come.
    std::optional<int> shown;

    bool Took() const { return shown == wanted; }
};

// Several outputs switched one after another with the engine's own switch
// (its resend and time-out each), then the routing read back: an output took
// only when the matrix shows its input afterwards. A switch that ends with no
// answer, a lost link or standby stops the batch: nothing more is sent, and
// what was not sent is said.
class RoutingBatch : public QObject {
    Q_OBJECT
public:
    explicit RoutingBatch(RoutingEngine& engine, QObject* parent = nullptr);

    // `wanted`: (output, input) pairs, sent in this order, but for the
    // outputs that `shown` says show their input already.
    void Run(const QList<std::pair<int, int>>& wanted, const QMap<int, int>& shown = {});
    const QList<OutputResult>& Results() const { return results_; }
    // What the matrix reported during the batch, its switches' answers and
    // the read-back's, output by output.
    const QMap<int, int>& Reported() const { return reported_; }

signals:
    // Done when every output took; otherwise why not, output by output.
    void finished(const Outcome& outcome);

private:
    void SendNext();
    void OnSwitched(const Outcome& outcome);
    void Finish(const Outcome& stopped);

    RoutingEngine& engine_;
    QList<OutputResult> results_;
    QMap<int, int> reported_;
    qsizetype next_ = 0;
};

// "output B shows input 1, output C did not answer", for a person.
QString DescribeFailures(const QList<OutputResult>& results);
