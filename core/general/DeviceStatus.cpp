/*
 * Reads each port's connection state as an eight-step chain. Each step sends one query, and the
 * reply that the step's exchange takes starts the next step. statusStep_ is nonzero only while the
 * chain runs, which keeps a second start out. Starting handles serial and TCP. A TCP link that is
 * not yet up is connected first, and FinishTcpConnect continues the chain. The chain ends when
 * every step is done, on a time-out or on a lost socket; each ending resets statusStep_, closes
 * the popup and unlocks the tab.
 */
#include "GeneralEngine.h"

#include "FailureReasons.h"
#include "Requests.h"

namespace {
// Step 1..8 asks for input 1, output 1, input 2, ... output 4.
int PortOfStep(int step)
{
    // Step 3 asks for input 2, and step 8 asks for output 4.
    return (step + 1) / 2;
}
bool StepIsInput(int step)
{
    return step % 2 == 1;
}
} // namespace

QString GeneralEngine::PortLineText(int line, bool connected)
{
    const bool input = line < kStatusLines / 2;
    const int port = line % (kStatusLines / 2);
    const QString name = input ? QStringLiteral("HDMI IN%1").arg(port + 1)
                               : QStringLiteral("HDMI OUT%1").arg(QChar('A' + port));
    return name + (connected ? QStringLiteral(": Connect") : QStringLiteral(": Disconnect"));
}

void GeneralEngine::ClearStatusLines()
{
    for (int line = 0; line < kStatusLines; ++line) {
        // An empty value shows the line as unknown.
        portLines_[std::size_t(line)].reset();
        emit portLineShown(line, std::nullopt);
    }
}

void GeneralEngine::StartStatusSequence(const QString& portName, const QString& ip)
{
    // One chain at a time; the press comes through the wait popup only by a
    // program that drives the engine itself.
    if (statusStep_ != 0)
        return;
    ClearStatusLines();
    if (!State().IsTcp()) {
        // The reopen request is used only once, even when this press fails.
        const bool reopen = std::exchange(reopenComOnStatus_, false);
        if (!State().comConnected) {
            // ToggleComLink tries to open the port here; whether it succeeded is checked just
            // below, through comConnected.
            ToggleComLink(portName);
        } else if (reopen && !PageLink().IsSerialOpen() &&
                   !PageLink().OpenSerial(State().comPortName)) {
            ShowMessage(NoticeKind::OpenComFailed);
            Conclude(OutcomeKind::LinkDown,
                     FailureReasons::kComPortClosed.arg(State().comPortName));
            return;
        }
        if (!State().comConnected) {
            Conclude(OutcomeKind::LinkDown, FailureReasons::kNoComPort);
            return;
        }
        OpenWaitPopup(WaitFamily::GettingStatus);
        SendStatusQuery(1, kStatusStartDelayMs);
        return;
    }
    // Over TCP, replies are unblocked; while a connect is pending, the chain waits for it.
    statusRepliesBlocked_ = false;
    if (TcpConnectPending())
        return;
    if (!State().sockConnected) {
        // Replies stay blocked until FinishTcpConnect, which sees statusConnectBusy_ and starts
        // step 1.
        statusRepliesBlocked_ = true;
        statusConnectBusy_ = true;
        ConnectTcp(ip);
        return;
    }
    OpenWaitPopup(WaitFamily::GettingStatus);
    // An already connected socket gets its first query without the start delay.
    SendStatusQuery(1, 0);
}

void GeneralEngine::SendStatusQuery(int step, int delayMs)
{
    // The step is stored before the exchange starts, so the time-out message can name it.
    statusStep_ = step;
    statusQuery_.Start(
        {{kStatusWaitMs, kStatusWaitMs}, delayMs},
        [this, step] {
            // A socket that dropped since cannot carry the query: the chain ends
            // now instead of waiting out its time-out.
            if (State().IsTcp() && !State().sockConnected) {
                EndStatusWithLostLink();
                return;
            }
            Send(Request::PortStatus(StepIsInput(step), PortOfStep(step)));
        },
        [step](const CommandFrame& reply) {
            const auto status = DecodePortStatus(reply);
            return status && status->input == StepIsInput(step) && status->port == PortOfStep(step);
        });
}

void GeneralEngine::ShowPortState(const CommandFrame& frame, const PortStatusReply& reply)
{
    const bool input = reply.input;
    const int port = reply.port;
    const int line = (input ? 0 : kStatusLines / 2) + port - 1;
    const bool connected = reply.connected;
    // The line is updated even from a late reply.
    portLines_[std::size_t(line)] = connected;
    emit portLineShown(line, connected);

    // A late copy of an answered step's reply moves the chain no further.
    if (!statusQuery_.Takes(frame))
        return;
    const int step = statusStep_;
    statusQuery_.Finish();
    // Step 8 is the last; any earlier step asks for the next one at once.
    if (step < kStatusLines) {
        SendStatusQuery(step + 1, 0);
        return;
    }
    statusStep_ = 0;
    emit tabLockChanged(false);
    CloseWaitPopup();
    Conclude(OutcomeKind::Done);
}

void GeneralEngine::EndStatusWithTimeOut()
{
    // The step is named before it is cleared, for example "status query 5 of 8".
    ConcludeNoAnswer(QStringLiteral("status query %1 of 8").arg(statusStep_));
    statusStep_ = 0;
    CloseWaitPopup();
    ShowMessage(NoticeKind::TimeOut, kTimeOutMessageMs);
    emit tabLockChanged(false);
}

void GeneralEngine::EndStatusWithLostLink()
{
    // The exchange is cancelled so that its time-out cannot end the chain a second time.
    statusQuery_.Cancel();
    statusStep_ = 0;
    CloseWaitPopup();
    ShowMessage(NoticeKind::ConnectToMatrixFailed, kTcpFailedMessageMs);
    emit tabLockChanged(false);
    Conclude(OutcomeKind::LinkDown, FailureReasons::kNoTcpConnection.arg(State().matrixIp));
}
