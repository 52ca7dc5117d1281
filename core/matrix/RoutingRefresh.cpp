#include "RoutingRefresh.h"

#include "MatrixEngine.h"
#include "Replies.h"
#include "Requests.h"
#include "Trace.h"

RoutingRefresh::RoutingRefresh(MatrixEngine& page) : page_(page), exchange_(page.Timers())
{
    exchange_.OnResend([this] { page_.OpenWaitPopup(WaitFamily::PleaseWait); });
    exchange_.OnTimeOut([this] {
        page_.EndWithTimeOut(
            QStringLiteral("the routing query of output %1").arg(OutputLetter(output_)));
    });
}

void RoutingRefresh::Start()
{
    page_.CheckLinkThen([this] {
        if (page_.State().IsTcp())
            page_.matrixRxEnabled_ = true;
        Query(1, MatrixEngine::kFirstQueryMs);
        page_.routing_.busy = true;
    });
}

void RoutingRefresh::Query(int output, int firstWaitMs)
{
    output_ = output;
    exchange_.Start(
        {{firstWaitMs, MatrixEngine::kQueryFinalMs}},
        [this, output] { page_.Send(Request::RoutingQuery(output)); },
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
        TraceLink(page_.State().transport, QStringLiteral("routing reply not waited for, dropped"));
        return;
    }
    page_.CloseWaitPopup();
    exchange_.Finish();
    // The page reads its four outputs; a caller that read the matrix's size
    // reads them all.
    const bool last = output >= page_.size_.outputs;
    // Past the page's four, the end of a read frees the tabs again.
    const auto finish = [this, output] {
        page_.routing_.busy = false;
        if (output > kShownPorts)
            emit page_.tabLockChanged(false);
        page_.Conclude(OutcomeKind::Done);
    };
    if (page_.State().IsTcp()) {
        emit page_.displayChanged(output, QString::number(input));
        emit page_.inputReported(output, input);
        page_.ShowConfirmed(output, input);
        if (output < kShownPorts && !last)
            emit page_.tabLockChanged(page_.routing_.busy);
        if (last) {
            finish();
            return;
        }
        Query(output + 1, MatrixEngine::kNextQueryMs);
        return;
    }
    // Over the serial link only a plausible input is taken as the routing.
    emit page_.displayChanged(output, QString::number(static_cast<std::int8_t>(input)));
    emit page_.inputReported(output, static_cast<std::int8_t>(input));
    if (page_.size_.Holds(true, input))
        page_.ShowConfirmed(output, input);
    if (last) {
        finish();
        return;
    }
    Query(output + 1, MatrixEngine::kNextQueryMs);
}
