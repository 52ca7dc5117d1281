#include "MatrixEngine.h"

#include "Replies.h"
#include "Requests.h"
#include "Trace.h"

void MatrixEngine::ActivatePage()
{
    CheckLinkThen([this] {
        if (State().IsTcp())
            matrixRxEnabled_ = true;
        SendQuery(1, kFirstQueryMs);
        routing_.busy = true;
    });
}

void MatrixEngine::SendQuery(int output, int firstWaitMs)
{
    queryOutput_ = output;
    query_.Start(
        {{firstWaitMs, kQueryFinalMs}}, [this, output] { Send(Request::RoutingQuery(output)); },
        [output](const CommandFrame& reply) {
            const auto routing = DecodeRoutingReply(reply);
            return routing && routing->output == output;
        });
}

void MatrixEngine::OnQueryReply(const CommandFrame& frame, int output, std::uint8_t input)
{
    // A reply answers only the query outstanding for its output. A late one,
    // to a query already answered or given up, would otherwise move the
    // chain on again and read the routing twice over.
    if (!query_.Takes(frame)) {
        TraceLink(State().transport, QStringLiteral("routing reply not waited for, dropped"));
        return;
    }
    CloseWaitPopup();
    query_.Finish();
    const bool lastShown = output == kShownPorts;
    const bool lastOfAll = output == kRoutingPorts;
    if (State().IsTcp()) {
        emit displayChanged(output, QString::number(input));
        emit inputReported(output, input);
        ShowConfirmed(output, input);
        if (output < kShownPorts)
            emit tabLockChanged(routing_.busy);
        if (lastShown || lastOfAll) {
            routing_.busy = false;
            if (lastOfAll)
                emit tabLockChanged(false);
            Conclude(OutcomeKind::Done);
            return;
        }
        SendQuery(output + 1, kNextQueryMs);
        return;
    }
    // Over the serial link only a plausible input is taken as the routing_.
    emit displayChanged(output, QString::number(static_cast<std::int8_t>(input)));
    emit inputReported(output, static_cast<std::int8_t>(input));
    const bool plausible = input >= 1 && input <= kShownPorts;
    if (plausible)
        ShowConfirmed(output, input);
    if (lastShown) {
        routing_.busy = false;
        Conclude(OutcomeKind::Done);
        return;
    }
    if (lastOfAll) {
        if (plausible) {
            routing_.busy = false;
            emit tabLockChanged(false);
        }
        Conclude(OutcomeKind::Done);
        return;
    }
    SendQuery(output + 1, kNextQueryMs);
}
