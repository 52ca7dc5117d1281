/*
 * Switches several outputs in turn through RoutingEngine::Route, then reads the routing back to
 * decide which switches took. Run fills one OutputResult per pair. SendNext skips outputs that
 * already show their input and sends one switch at a time. Each answer goes to OnSwitched, which
 * moves on or stops the batch. After the last switch, a routing read fills in each shown input,
 * and Finish reports one outcome whose reason is built by DescribeFailures.
 */
#include "RoutingBatch.h"

#include "RoutingEngine.h"

#include <algorithm>

namespace {
// Only these four kinds stop the batch. Any other outcome, a refusal included, moves on to the
// next output.
bool StopsTheBatch(OutcomeKind kind)
{
    return kind == OutcomeKind::TimedOut || kind == OutcomeKind::LinkDown ||
           kind == OutcomeKind::Standby || kind == OutcomeKind::Busy;
}
} // namespace

RoutingBatch::RoutingBatch(RoutingEngine& engine, QObject* parent)
    : QObject(parent), engine_(engine)
{
}

void RoutingBatch::Run(const QList<std::pair<int, int>>& wanted, const QMap<int, int>& shown)
{
    results_.clear();
    reported_.clear();
    for (const auto& [output, input] : wanted)
        results_.append(
            OutputResult{output, input, shown.value(output) != input, std::nullopt, std::nullopt});
    next_ = 0;
    SendNext();
}

void RoutingBatch::SendNext()
{
    while (next_ < results_.size() && !results_[next_].needed)
        ++next_;
    if (next_ < results_.size()) {
        const OutputResult& result = results_[next_];
        const auto sent = engine_.Route(result.output, result.wanted);
        // The capture keeps the answer alive until its outcome comes. Whatever the switch reported
        // goes into reported_, even when the switch failed.
        sent->WhenFinished(this, [this, sent](const Outcome& outcome) {
            reported_.insert(sent->Routing());
            OnSwitched(outcome);
        });
        return;
    }
    // Every switch answered: what the matrix shows now is what counts.
    const auto read = engine_.ReadRouting();
    read->WhenFinished(this, [this, read](const Outcome& outcome) {
        reported_.insert(read->Routing());
        for (OutputResult& result : results_) {
            if (read->Routing().contains(result.output))
                result.shown = read->Routing().value(result.output);
        }
        Finish(outcome);
    });
}

void RoutingBatch::OnSwitched(const Outcome& outcome)
{
    // next_ still points at the output just switched, because SendNext advances only past skipped
    // outputs before sending.
    results_[next_].sent = outcome;
    if (StopsTheBatch(outcome.kind)) {
        Finish(outcome);
        return;
    }
    ++next_;
    SendNext();
}

void RoutingBatch::Finish(const Outcome& stopped)
{
    // A skipped output must also show its input in the read-back. A batch with no pairs counts as
    // done.
    const bool allTook = std::all_of(results_.begin(), results_.end(),
                                     [](const OutputResult& result) { return result.Took(); });
    if (allTook) {
        emit finished(Outcome{});
        return;
    }
    Outcome outcome = stopped;
    // When every switch and the read succeeded but an output shows another input, the batch still
    // fails, as Refused.
    if (outcome.Succeeded())
        outcome.kind = OutcomeKind::Refused;
    outcome.reason = DescribeFailures(results_);
    emit finished(outcome);
}

QString DescribeFailures(const QList<OutputResult>& results)
{
    QStringList failures;
    for (const OutputResult& result : results) {
        const QString output = QStringLiteral("output %1").arg(OutputLetter(result.output));
        if (result.Took())
            continue;
        // The cases are tried in this order: a switch the batch stopped before, a switch that
        // failed, a read-back showing another input, and last, no read-back value at all.
        if (result.needed && !result.sent)
            failures << output + QStringLiteral(" was not sent");
        else if (result.sent && !result.sent->Succeeded())
            failures << output + QStringLiteral(": ") + result.sent->reason;
        else if (result.shown)
            failures << output + QStringLiteral(" shows input %1, not %2")
                                     .arg(*result.shown)
                                     .arg(result.wanted);
        else
            failures << output + QStringLiteral(" was not read back");
    }
    return failures.join(QStringLiteral("; "));
}
