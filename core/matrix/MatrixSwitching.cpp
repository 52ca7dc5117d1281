#include "MatrixEngine.h"

#include "Replies.h"
#include "Requests.h"
#include "Trace.h"

void MatrixEngine::SelectInput(int output, int input)
{
    RequestSwitch(output, input);
}

void MatrixEngine::Route(int output, int input)
{
    matrixRxEnabled_ = true;
    RequestSwitch(output, input);
}

void MatrixEngine::StepInput(int output, bool next)
{
    const int current = routing_.currentInput[static_cast<std::size_t>(output - 1)];
    // A query reply may have shown any value; stepping never sends one
    // outside the inputs, and from outside them it starts at the first.
    int input = 1;
    if (current >= 1 && current <= kShownPorts) {
        if (next)
            input = current < kShownPorts ? current + 1 : 1;
        else
            input = current > 1 ? current - 1 : kShownPorts;
    }
    RequestSwitch(output, input);
}

void MatrixEngine::RequestSwitch(int output, int input)
{
    if (routing_.busy) {
        Conclude(OutcomeKind::Busy, QStringLiteral("A switch or routing query is still running."));
        return;
    }
    const bool linkUp = State().IsTcp() ? State().tcpLinkOpen : PageLink().IsSerialOpen();
    if (!linkUp) {
        EndLinkDown();
        return;
    }
    routing_.busy = true;
    routing_.requestedInput = static_cast<std::uint8_t>(input);
    switchOutput_ = output;
    switch_.Start(
        {{kSwitchFirstMs, kSwitchFinalMs}}, [this, output] { SendSwitch(output); },
        SwitchReplyOf(output));
}

Exchange::Matcher MatrixEngine::SwitchReplyOf(int output)
{
    return [output](const CommandFrame& reply) { return DecodeSwitchedOutput(reply) == output; };
}

void MatrixEngine::SendSwitch(int output)
{
    Send(Request::Route(output, routing_.requestedInput));
}

void MatrixEngine::CompleteSwitch(const CommandFrame& frame, int output, bool intact)
{
    // A reply for another output would otherwise show the input of the
    // switch under way there, and end it.
    const bool answers = switch_.Takes(frame);
    if (switch_.IsActive() && !answers) {
        TraceLink(State().transport, QStringLiteral("switch reply for another output dropped"));
        return;
    }
    CloseWaitPopup();
    switch_.Finish();
    const bool checked = !State().IsTcp() && output <= kShownPorts;
    if (checked && !intact) {
        // Resent once; a second corrupt answer, or none, ends the switch
        // with its final time-out instead of leaving the panel busy.
        Exchange::Hook resend;
        if (!routing_.checksumRetried)
            resend = [this, output] { SendSwitch(output); };
        routing_.checksumRetried = !routing_.checksumRetried;
        switchOutput_ = output;
        switch_.Start({{kSwitchFinalMs}}, std::move(resend), SwitchReplyOf(output));
        return;
    }
    emit displayChanged(output, QString::number(routing_.requestedInput));
    emit inputReported(output, routing_.requestedInput);
    routing_.busy = false;
    routing_.currentInput[static_cast<std::size_t>(output - 1)] = routing_.requestedInput;
    ShowRouting(routing_.requestedInput, output);
    if (checked)
        routing_.checksumRetried = false;
    if (State().IsTcp() || checked)
        emit tabLockChanged(false);
    // Only the answer to the switch asked for ends it; one that comes with
    // none pending is shown, as the matrix reported it.
    if (answers)
        Conclude(OutcomeKind::Done);
}
