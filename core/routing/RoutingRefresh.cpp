#include "RoutingRefresh.h"

#include "Replies.h"
#include "Requests.h"
#include "RoutingEngine.h"
#include "Trace.h"

RoutingRefresh::RoutingRefresh(RoutingEngine& engine) : engine_(engine), exchange_(engine.Timers())
{
    exchange_.OnResend([this] { engine_.OpenWait(WaitFamily::PleaseWait); });
    exchange_.OnTimeOut([this] {
        engine_.EndWithTimeOut(
            QStringLiteral("the routing query of output %1").arg(OutputLetter(output_)));
    });
}

void RoutingRefresh::Start()
{
    engine_.CheckLinkThen([this] {
        if (engine_.State().IsTcp())
            engine_.matrixRxEnabled_ = true;
        Query(1, RoutingEngine::kFirstQueryMs);
        engine_.Begin(RoutingWork::Read);
    });
}

void RoutingRefresh::Query(int output, int firstWaitMs)
{
    output_ = output;
    exchange_.Start(
        {{firstWaitMs, RoutingEngine::kQueryFinalMs}},
        [this, output] { engine_.Send(Request::RoutingQuery(output)); },
        [output](const CommandFrame& reply) {
            const auto routing = DecodeRoutingReply(reply);
            return routing && routing->output == output;
        });
}

void RoutingRefresh::OnReply(const CommandFrame& frame, int output, std::uint8_t input)
{
    // A reply answers only the query outstanding for its output. A late one,
    // to a query already answered or given up, would otherwise move the
    // chain on again and read the routing twice over.
    if (!exchange_.Takes(frame)) {
        TraceLink(engine_.State().transport,
                  QStringLiteral("routing reply not waited for, dropped"));
        return;
    }
    engine_.CloseWait();
    exchange_.Finish();
    if (engine_.State().IsTcp()) {
        emit engine_.displayChanged(output, QString::number(input));
        emit engine_.inputReported(output, input);
        engine_.ShowConfirmed(output, input);
    } else {
        // Over the serial link only a plausible input is taken as the routing.
        emit engine_.displayChanged(output, QString::number(static_cast<std::int8_t>(input)));
        emit engine_.inputReported(output, static_cast<std::int8_t>(input));
        if (engine_.size_.Holds(true, input))
            engine_.ShowConfirmed(output, input);
    }
    // Every output of the size in use is read.
    if (output < engine_.size_.outputs) {
        Query(output + 1, RoutingEngine::kNextQueryMs);
        return;
    }
    engine_.End(OutcomeKind::Done);
}
