#include "RoutingSwitch.h"

#include "Replies.h"
#include "Requests.h"
#include "RoutingEngine.h"
#include "Trace.h"

RoutingSwitch::RoutingSwitch(RoutingEngine& engine) : engine_(engine), exchange_(engine.Timers())
{
    exchange_.OnResend([this] { engine_.OpenWait(WaitFamily::PleaseWait); });
    exchange_.OnTimeOut([this] {
        engine_.EndWithTimeOut(
            QStringLiteral("the switch of output %1").arg(OutputLetter(output_)));
    });
}

void RoutingSwitch::Request(int output, int input)
{
    if (engine_.routing_.busy) {
        engine_.Conclude(OutcomeKind::Busy,
                         QStringLiteral("A switch or routing query is still running."));
        return;
    }
    const bool linkUp =
        engine_.State().IsTcp() ? engine_.State().tcpLinkOpen : engine_.MatrixLink().IsSerialOpen();
    if (!linkUp) {
        engine_.EndLinkDown();
        return;
    }
    engine_.Begin(RoutingWork::Switch);
    engine_.routing_.requestedInput = static_cast<std::uint8_t>(input);
    output_ = output;
    exchange_.Start(
        {{RoutingEngine::kSwitchFirstMs, RoutingEngine::kSwitchFinalMs}},
        [this, output] { SendSwitch(output); }, ReplyOf(output));
}

Exchange::Matcher RoutingSwitch::ReplyOf(int output)
{
    return [output](const CommandFrame& reply) { return DecodeSwitchedOutput(reply) == output; };
}

void RoutingSwitch::SendSwitch(int output)
{
    engine_.Send(Request::Route(output, engine_.routing_.requestedInput));
}

void RoutingSwitch::Complete(const CommandFrame& frame, int output, bool intact)
{
    // A reply for another output would otherwise show the input of the
    // switch under way there, and end it.
    const bool answers = exchange_.Takes(frame);
    if (exchange_.IsActive() && !answers) {
        TraceLink(engine_.State().transport,
                  QStringLiteral("switch reply for another output dropped"));
        return;
    }
    engine_.CloseWait();
    exchange_.Finish();
    const bool checked = !engine_.State().IsTcp();
    if (checked && !intact) {
        // Resent once; a second corrupt answer, or none, ends the switch
        // with its final time-out instead of leaving the engine busy.
        Exchange::Hook resend;
        if (!engine_.routing_.checksumRetried)
            resend = [this, output] { SendSwitch(output); };
        engine_.routing_.checksumRetried = !engine_.routing_.checksumRetried;
        output_ = output;
        exchange_.Start({{RoutingEngine::kSwitchFinalMs}}, std::move(resend), ReplyOf(output));
        return;
    }
    emit engine_.displayChanged(output, QString::number(engine_.routing_.requestedInput));
    emit engine_.inputReported(output, engine_.routing_.requestedInput);
    engine_.routing_.currentInput[static_cast<std::size_t>(output - 1)] =
        engine_.routing_.requestedInput;
    engine_.ShowRouting(engine_.routing_.requestedInput, output);
    engine_.routing_.checksumRetried = false;
    // Only the answer to the switch asked for ends it; one that comes with
    // none pending is shown, as the matrix reported it.
    if (answers)
        engine_.End(OutcomeKind::Done);
}
