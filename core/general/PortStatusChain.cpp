#include "PortStatusChain.h"

#include "FailureReasons.h"
#include "GeneralEngine.h"
#include "Requests.h"

// Step 1, 2, ... asks for input 1, output 1, input 2, ... output 4 on a
// 4x4 matrix; a side with fewer ports is left out past its last.
std::pair<bool, int> PortStatusChain::PortOfStep(int step) const
{
    int left = step;
    for (int port = 1;; ++port) {
        if (port <= page_.StatusInputs() && --left == 0)
            return {true, port};
        if (port <= page_.StatusOutputs() && --left == 0)
            return {false, port};
    }
}

int PortStatusChain::Steps() const
{
    return page_.StatusInputs() + page_.StatusOutputs();
}

PortStatusChain::PortStatusChain(GeneralEngine& page) : page_(page), exchange_(page.Timers())
{
    exchange_.OnTimeOut([this] { EndWithTimeOut(); });
}

void PortStatusChain::Start(const QString& portName, const QString& ip)
{
    // One chain at a time; the press comes through the wait popup only by a
    // program that drives the engine itself.
    if (step_ != 0)
        return;
    page_.ClearStatusLines();
    const LinkState& state = page_.State();
    if (!state.IsTcp()) {
        const bool reopen = std::exchange(page_.reopenComOnStatus_, false);
        if (!state.comConnected) {
            page_.ToggleComLink(portName);
        } else if (reopen && !page_.PageLink().IsSerialOpen() &&
                   !page_.PageLink().OpenSerial(state.comPortName)) {
            page_.ShowMessage(NoticeKind::OpenComFailed);
            page_.Conclude(OutcomeKind::LinkDown,
                           FailureReasons::kComPortClosed.arg(state.comPortName));
            return;
        }
        if (!state.comConnected) {
            page_.Conclude(OutcomeKind::LinkDown, FailureReasons::kNoComPort);
            return;
        }
        Begin(GeneralEngine::kStatusStartDelayMs);
        return;
    }
    page_.statusRepliesBlocked_ = false;
    if (page_.TcpConnectPending())
        return;
    if (!state.sockConnected) {
        page_.statusRepliesBlocked_ = true;
        page_.statusConnectBusy_ = true;
        page_.ConnectTcp(ip);
        return;
    }
    Begin(0);
}

void PortStatusChain::Begin(int delayMs)
{
    page_.OpenWaitPopup(WaitFamily::GettingStatus);
    Query(1, delayMs);
}

void PortStatusChain::Query(int step, int delayMs)
{
    step_ = step;
    exchange_.Start(
        {{GeneralEngine::kStatusWaitMs, GeneralEngine::kStatusWaitMs}, delayMs},
        [this, step] {
            // A socket that dropped since cannot carry the query: the chain ends
            // now instead of waiting out its time-out.
            if (page_.State().IsTcp() && !page_.State().sockConnected) {
                EndWithLostLink();
                return;
            }
            const auto [input, port] = PortOfStep(step);
            page_.Send(Request::PortStatus(input, port));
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
    emit page_.tabLockChanged(false);
    page_.CloseWaitPopup();
    page_.Conclude(OutcomeKind::Done);
}

void PortStatusChain::EndWithTimeOut()
{
    page_.ConcludeNoAnswer(QStringLiteral("status query %1 of %2").arg(step_).arg(Steps()));
    step_ = 0;
    page_.CloseWaitPopup();
    page_.ShowMessage(NoticeKind::TimeOut, GeneralEngine::kTimeOutMessageMs);
    emit page_.tabLockChanged(false);
}

void PortStatusChain::EndWithLostLink()
{
    exchange_.Cancel();
    step_ = 0;
    page_.CloseWaitPopup();
    page_.ShowMessage(NoticeKind::ConnectToMatrixFailed, GeneralEngine::kTcpFailedMessageMs);
    emit page_.tabLockChanged(false);
    page_.Conclude(OutcomeKind::LinkDown,
                   FailureReasons::kNoTcpConnection.arg(page_.State().matrixIp));
}
