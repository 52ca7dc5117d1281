/*
 * Runs switches, routing reads and the size question over one link, each carried out by a helper
 * that calls back into this engine. Each public call creates its answer first and then starts the
 * helper; the signal handlers fill the answer as the helper reports. HandleFrame decodes each
 * incoming frame and hands it to the helper it concerns. The helpers use Begin, End,
 * EndWithTimeOut and ShowConfirmed, so busy and the shown routing are changed in one place.
 */
#include "RoutingEngine.h"

#include "Replies.h"

#include <utility>

RoutingEngine::RoutingEngine(EngineContext context, QObject* parent)
    : LinkEngine(context, parent), refresh_(*this), switch_(*this), follower_(*this),
      sizeReader_(*this)
{
    TrackExchanges({&switch_.Waiting(), &refresh_.Waiting(), &sizeReader_.Waiting()});
    // Each reported input, from a switch or a read reply, is recorded when Asked yields a
    // RoutingAnswer. Over the serial link the value may lie outside the inputs.
    connect(this, &RoutingEngine::inputReported, this, [this](int output, int input) {
        if (auto* routing = Asked<RoutingAnswer>())
            routing->Shows(output, input);
    });
    connect(this, &RoutingEngine::sizeRead, this, [this](MatrixSize size) {
        if (auto* asked = Asked<SizeAnswer>())
            asked->size = size;
    });
}

std::shared_ptr<RoutingAnswer> RoutingEngine::ReadRouting()
{
    // The answer is created before the work starts, so whatever the work reports lands in it.
    auto answer = Ask<RoutingAnswer>();
    refresh_.Start();
    return answer;
}

std::shared_ptr<SizeAnswer> RoutingEngine::ReadSize()
{
    auto answer = Ask<SizeAnswer>();
    sizeReader_.Start();
    return answer;
}

std::shared_ptr<RoutingAnswer> RoutingEngine::SelectInput(int output, int input)
{
    auto answer = Ask<RoutingAnswer>();
    switch_.Request(output, input);
    return answer;
}

std::shared_ptr<RoutingAnswer> RoutingEngine::Route(int output, int input)
{
    // Unlike SelectInput, this sets the flag so that TCP replies to the switch are taken even
    // after StopTakingReplies.
    matrixRxEnabled_ = true;
    return SelectInput(output, input);
}

std::shared_ptr<RoutingAnswer> RoutingEngine::StepInput(int output, bool next)
{
    // The output must be 1 to kRoutingPorts. With 4 inputs: current 4 stepping next gives 1,
    // current 1 stepping back gives 4, and a current of 0 or 9 gives 1 either way.
    const int current = routing_.currentInput[static_cast<std::size_t>(output - 1)];
    // A query reply may have shown any value; stepping never sends one
    // outside the inputs, and from outside them it starts at the first.
    int input = 1;
    const int inputs = size_.inputs;
    if (current >= 1 && current <= inputs) {
        if (next)
            input = current < inputs ? current + 1 : 1;
        else
            input = current > 1 ? current - 1 : inputs;
    }
    return SelectInput(output, input);
}

bool RoutingEngine::TestsChecksum(const CommandFrame& frame) const
{
    // Only a switch reply over the serial link is judged by its checksum.
    return !State().IsTcp() && DecodeSwitchedOutput(frame).has_value();
}

void RoutingEngine::HandleFrame(const CommandFrame& frame)
{
    // Standby is recognised before any decoding, and it frees the engine.
    if (IsStandbyFrame(frame)) {
        OnStandby();
        return;
    }
    const auto isPort = [](int port) { return port >= 1 && port <= kRoutingPorts; };
    // Ports outside 1 to kRoutingPorts are ignored. A routing reply is tried first, then a size
    // reply, then a switch reply. A switch reply over TCP counts as intact without a checksum
    // test.
    if (const auto reply = DecodeRoutingReply(frame); reply && isPort(reply->output))
        refresh_.OnReply(frame, reply->output, reply->input);
    else if (const auto device = DecodeDeviceReply(frame);
             device && device->query == Command::DeviceSize)
        sizeReader_.OnReply(frame, MatrixSize{device->first, device->second});
    else if (const auto output = DecodeSwitchedOutput(frame); output && isPort(*output))
        switch_.Complete(frame, *output, State().IsTcp() || IsFrameIntact(frame));
}

void RoutingEngine::Begin(RoutingWork work)
{
    lastWork_ = work;
    // std::exchange returns the old value, so busyChanged fires only on a real change; Begin while
    // already busy updates only lastWork_.
    if (!std::exchange(routing_.busy, true))
        emit busyChanged(true);
}

void RoutingEngine::SetIdle()
{
    if (std::exchange(routing_.busy, false))
        emit busyChanged(false);
}

void RoutingEngine::End(OutcomeKind kind, const QString& reason)
{
    // The engine is freed before the outcome is told, so a listener such as RoutingBatch can start
    // its next switch at once.
    SetIdle();
    Conclude(kind, reason);
}

void RoutingEngine::EndWithTimeOut(const QString& what)
{
    CloseWait();
    SetIdle();
    ConcludeNoAnswer(what);
    ShowMessage(NoticeKind::TimeOut);
}

void RoutingEngine::OnStandby()
{
    ShowStandby();
    SetIdle();
}

void RoutingEngine::ShowConfirmed(int output, std::uint8_t input)
{
    routing_.requestedInput = input;
    ShowRouting(input, output);
    // The array is indexed by output - 1.
    routing_.currentInput[static_cast<std::size_t>(output - 1)] = input;
}
