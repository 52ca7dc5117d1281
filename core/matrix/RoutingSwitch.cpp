#include "RoutingSwitch.h"

#include "MatrixEngine.h"
#include "Replies.h"
#include "Requests.h"
#include "Trace.h"

RoutingSwitch::RoutingSwitch(MatrixEngine& page) : page_(page), exchange_(page.Timers())
{
    exchange_.OnResend([this] { page_.OpenWaitPopup(WaitFamily::PleaseWait); });
    exchange_.OnTimeOut([this] {
        page_.EndWithTimeOut(QStringLiteral("the switch of output %1").arg(OutputLetter(output_)));
    });
}

void RoutingSwitch::Request(int output, int input)
{
    if (page_.routing_.busy) {
        page_.Conclude(OutcomeKind::Busy,
                       QStringLiteral("A switch or routing query is still running."));
        return;
    }
    const bool linkUp =
        page_.State().IsTcp() ? page_.State().tcpLinkOpen : page_.PageLink().IsSerialOpen();
    if (!linkUp) {
        page_.EndLinkDown();
        return;
    }
    page_.routing_.busy = true;
    page_.routing_.requestedInput = static_cast<std::uint8_t>(input);
    output_ = output;
    exchange_.Start(
        {{MatrixEngine::kSwitchFirstMs, MatrixEngine::kSwitchFinalMs}},
        [this, output] { SendSwitch(output); }, ReplyOf(output));
}

Exchange::Matcher RoutingSwitch::ReplyOf(int output)
{
    return [output](const CommandFrame& reply) { return DecodeSwitchedOutput(reply) == output; };
}

void RoutingSwitch::SendSwitch(int output)
{
    page_.Send(Request::Route(output, page_.routing_.requestedInput));
}

void RoutingSwitch::Complete(const CommandFrame& frame, int output, bool intact)
{
    // A reply for another output would otherwise show the input of the
    // switch under way there, and end it.
    const bool answers = exchange_.Takes(frame);
    if (exchange_.IsActive() && !answers) {
        TraceLink(page_.State().transport,
                  QStringLiteral("switch reply for another output dropped"));
        return;
    }
    page_.CloseWaitPopup();
    exchange_.Finish();
    const bool checked = !page_.State().IsTcp() && output <= kShownPorts;
    if (checked && !intact) {
        // Resent once; a second corrupt answer, or none, ends the switch
        // with its final time-out instead of leaving the panel busy.
        Exchange::Hook resend;
        if (!page_.routing_.checksumRetried)
            resend = [this, output] { SendSwitch(output); };
        page_.routing_.checksumRetried = !page_.routing_.checksumRetried;
        output_ = output;
        exchange_.Start({{MatrixEngine::kSwitchFinalMs}}, std::move(resend), ReplyOf(output));
        return;
    }
    emit page_.displayChanged(output, QString::number(page_.routing_.requestedInput));
    emit page_.inputReported(output, page_.routing_.requestedInput);
    page_.routing_.busy = false;
    page_.routing_.currentInput[static_cast<std::size_t>(output - 1)] =
        page_.routing_.requestedInput;
    page_.ShowRouting(page_.routing_.requestedInput, output);
    if (checked)
        page_.routing_.checksumRetried = false;
    if (page_.State().IsTcp() || checked)
        emit page_.tabLockChanged(false);
    // Only the answer to the switch asked for ends it; one that comes with
    // none pending is shown, as the matrix reported it.
    if (answers)
        page_.Conclude(OutcomeKind::Done);
}
