#include "PortStatusChain.h"

#include "DeviceEngine.h"
#include "FailureReasons.h"
#include "Requests.h"

// Step 1, 2, ... asks for input 1, output 1, input 2, ... output 4 on a
// 4x4 matrix; a side with fewer ports is left out past its last.
std::pair<bool, int> PortStatusChain::PortOfStep(int step) const
{
    int left = step;
    for (int port = 1;; ++port) {
        if (port <= engine_.StatusInputs() && --left == 0)
            return {true, port};
        if (port <= engine_.StatusOutputs() && --left == 0)
            return {false, port};
    }
}

int PortStatusChain::Steps() const
{
    return engine_.StatusInputs() + engine_.StatusOutputs();
}

PortStatusChain::PortStatusChain(DeviceEngine& engine) : engine_(engine), exchange_(engine.Timers())
{
    exchange_.OnTimeOut([this] { EndWithTimeOut(); });
}

void PortStatusChain::Start(const QString& portName, const QString& ip, int afterLinkMs)
{
    // One chain at a time; a second start can only come from a program that
    // drives the engine itself, as a window's wait notice holds the press.
    if (step_ != 0) {
        engine_.Conclude(OutcomeKind::Busy, QStringLiteral("A status read is under way."));
        return;
    }
    engine_.ClearStatusLines();
    afterLinkMs_ = afterLinkMs;
    const LinkState& state = engine_.State();
    if (!state.IsTcp()) {
        const bool reopen = std::exchange(engine_.reopenComOnStatus_, false);
        if (!state.comConnected) {
            engine_.ToggleComLink(portName);
        } else if (reopen && !engine_.MatrixLink().IsSerialOpen() &&
                   !engine_.MatrixLink().OpenSerial(state.comPortName)) {
            engine_.ShowMessage(NoticeKind::OpenComFailed);
            engine_.Conclude(OutcomeKind::LinkDown,
                             FailureReasons::kComPortClosed.arg(state.comPortName));
            return;
        }
        if (!state.comConnected) {
            engine_.Conclude(Outcome{
                OutcomeKind::LinkDown, FailureReasons::kNoComPort, false, {}, LinkNeed::ComPort});
            return;
        }
        BeginAfterLink();
        return;
    }
    engine_.statusRepliesBlocked_ = false;
    if (engine_.TcpConnectPending()) {
        engine_.Conclude(OutcomeKind::Busy, QStringLiteral("A connection is being made."));
        return;
    }
    if (!state.sockConnected) {
        engine_.statusRepliesBlocked_ = true;
        engine_.statusConnectBusy_ = true;
        engine_.ConnectTcp(ip);
        return;
    }
    Begin(0);
}

void PortStatusChain::Begin(int delayMs)
{
    engine_.OpenWait(WaitFamily::GettingStatus);
    Query(1, delayMs);
}

void PortStatusChain::Query(int step, int delayMs)
{
    step_ = step;
    exchange_.Start(
        {{DeviceEngine::kStatusWaitMs, DeviceEngine::kStatusWaitMs}, delayMs},
        [this, step] {
            // A socket that dropped since cannot carry the query: the chain ends
            // now instead of waiting out its time-out.
            if (engine_.State().IsTcp() && !engine_.State().sockConnected) {
                EndWithLostLink();
                return;
            }
            const auto [input, port] = PortOfStep(step);
            engine_.Send(Request::PortStatus(input, port));
        },
        [asked = PortOfStep(step)](const CommandFrame& reply) {
            const auto status = DecodePortStatus(reply);
            return status && status->input == asked.first && status->port == asked.second;
        });
}

void PortStatusChain::OnReply(const CommandFrame& frame)
{
    // A late copy of an answered step's reply moves the chain no further.
    if (!exchange_.Takes(frame))
        return;
    const int step = step_;
    exchange_.Finish();
    if (step < Steps()) {
        Query(step + 1, 0);
        return;
    }
    step_ = 0;
    emit engine_.busyChanged(false);
    engine_.CloseWait();
    engine_.Conclude(OutcomeKind::Done);
}

void PortStatusChain::EndWithTimeOut()
{
    engine_.ConcludeNoAnswer(QStringLiteral("status query %1 of %2").arg(step_).arg(Steps()));
    step_ = 0;
    engine_.CloseWait();
    engine_.ShowMessage(NoticeKind::TimeOut, MessageLength::Brief);
    emit engine_.busyChanged(false);
}

void PortStatusChain::EndWithLostLink()
{
    exchange_.Cancel();
    step_ = 0;
    engine_.CloseWait();
    engine_.ShowMessage(NoticeKind::ConnectToMatrixFailed, MessageLength::Brief);
    emit engine_.busyChanged(false);
    engine_.Conclude(OutcomeKind::LinkDown,
                     FailureReasons::kNoTcpConnection.arg(engine_.State().matrixIp));
}
