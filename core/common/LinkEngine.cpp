/*
 * An operation goes from link check to outcome here. CheckLinkThen runs its callback now, holds it
 * until the TCP connect reports, or ends it through EndLinkDown. Frames the assembler completes
 * are traced, then given to the subclass's HandleFrame. Every ending passes through Conclude:
 * first the signal, then the latest open answer. A lost link forces the tracked exchanges to time
 * out, and lossReason_ is set only during that.
 */
#include "LinkEngine.h"

#include "ByteView.h"
#include "FailureReasons.h"
#include "Trace.h"

#include <algorithm>
#include <utility>

LinkEngine::LinkEngine(EngineContext context, QObject* parent)
    : QObject(parent), link_(context.link), notices_(context.notices),
      timers_(context.timers.CreateTimerHost()), assembler_([this](const CommandFrame& frame) {
          // The frame is traced before it is handled, together with whether the subclass judges it
          // by its checksum.
          TraceReceived(State().transport, frame, TestsChecksum(frame));
          HandleFrame(frame);
      })
{
    connect(&link_, &Link::tcpConnectFinished, this, &LinkEngine::FinishLinkWait);
    // Posted: the loss is found in the middle of a send.
    connect(&link_, &Link::linkLost, this, &LinkEngine::OnLinkLost, Qt::QueuedConnection);
    // A connection the matrix closed carries no answer either; the next
    // operation connects again.
    connect(
        &link_, &Link::tcpClosed, this,
        [this] { OnLinkLost(Transport::Tcp, QStringLiteral("closed by the matrix")); },
        Qt::QueuedConnection);
}

LinkEngine::~LinkEngine()
{
    // The link is detached only while it still points here, so an engine that has taken over keeps
    // receiving.
    if (link_.Receiver() == this)
        link_.SetReceiver(nullptr);
}

void LinkEngine::RebindSocket()
{
    link_.SetReceiver(this);
    // A connect starts only when the link is neither connected nor already connecting, so repeated
    // rebinds start at most one.
    if (!State().sockConnected && !link_.TcpConnecting())
        link_.ConnectTcp(State().matrixIp);
}

void LinkEngine::OnTcpBytes(QByteArrayView bytes)
{
    if (AcceptsTcpBytes())
        assembler_.Push(AsBytes(bytes));
}

void LinkEngine::OnSerialBytes(QByteArrayView bytes)
{
    // Serial bytes are dropped while TCP is selected; TCP bytes are filtered only by
    // AcceptsTcpBytes.
    if (!State().IsTcp())
        assembler_.Push(AsBytes(bytes));
}

void LinkEngine::CheckLinkThen(std::function<void()> ready)
{
    if (!State().IsTcp()) {
        // The port is the operator's: it stays open between operations, and
        // is opened again here only if it closed.
        const bool open =
            State().comConnected && (link_.IsSerialOpen() || link_.OpenSerial(State().comPortName));
        if (open) {
            ready();
            return;
        }
        EndLinkDown();
        return;
    }
    if (State().sockConnected) {
        ready();
        return;
    }
    // The link reports every connect it makes, at the latest on its deadline.
    if (link_.TcpConnecting()) {
        // A later check made while the link is still connecting replaces this callback.
        waitingForLink_ = std::move(ready);
        return;
    }
    EndLinkDown();
}

void LinkEngine::Conclude(OutcomeKind kind, const QString& reason)
{
    Conclude(Outcome{kind, reason});
}

void LinkEngine::Conclude(const Outcome& outcome)
{
    emit operationEnded(outcome);
    // The signal goes out before the answer finishes. With no open answer, only the signal is
    // sent.
    answers_.FinishLatest(outcome);
}

void LinkEngine::EndLinkDown()
{
    ShowMessage(State().IsTcp() ? NoticeKind::ConnectToMatrixFailed : NoticeKind::OpenComFailed);
    Outcome outcome;
    outcome.kind = OutcomeKind::LinkDown;
    // TCP asks for a connection. A chosen port that cannot be reopened is named, with no need.
    // When no port is chosen, the reason asks for one.
    if (State().IsTcp()) {
        outcome.reason = FailureReasons::kNoTcpLink;
        outcome.need = LinkNeed::TcpConnection;
    } else if (State().comConnected) {
        outcome.reason = FailureReasons::kComPortClosed.arg(State().comPortName);
    } else {
        outcome.reason = FailureReasons::kNoComPort;
        outcome.need = LinkNeed::ComPort;
    }
    Explain(outcome.reason, outcome.need);
    Conclude(outcome);
}

void LinkEngine::ConcludeNoAnswer(const QString& what, bool resent)
{
    // A lost link is the reason, not the answer that can no longer come; the
    // link's loss has been told already.
    if (!lossReason_.isEmpty()) {
        // lossReason_ is set only inside OnLinkLost, so this branch is taken when the loss forced
        // the time-out.
        Conclude(OutcomeKind::LinkDown, lossReason_);
        return;
    }
    const QString reason =
        (resent ? FailureReasons::kNoAnswer : FailureReasons::kNoAnswerOnce).arg(what);
    Explain(reason);
    // For example, resent true and what "the beep setting" gives "No answer from the matrix to the
    // beep setting, sent again and waited for."
    Conclude(Outcome{OutcomeKind::TimedOut, reason, resent, what});
}

void LinkEngine::FinishLinkWait(bool connected)
{
    // The callback is taken out first, so it runs at most once.
    auto ready = std::exchange(waitingForLink_, nullptr);
    // An engine that no longer receives the matrix's bytes does not act on
    // the result.
    if (!ready || link_.Receiver() != this)
        return;
    if (connected) {
        ready();
        return;
    }
    ShowMessage(NoticeKind::ConnectToMatrixFailed);
    const QString reason = FailureReasons::kNoTcpConnection.arg(State().matrixIp);
    Explain(reason);
    Conclude(OutcomeKind::LinkDown, reason);
}

void LinkEngine::TrackExchanges(const std::vector<Exchange*>& exchanges)
{
    exchanges_.insert(exchanges_.end(), exchanges.begin(), exchanges.end());
    for (Exchange* exchange : exchanges) {
        exchange->Observe([this](Exchange::Event event) {
            TraceLink(State().transport, event == Exchange::Event::Resend
                                             ? QStringLiteral("no answer yet: sent again")
                                             : QStringLiteral("no answer: gave up"));
        });
    }
}

void LinkEngine::OnLinkLost(Transport transport, const QString& reason)
{
    if (transport != State().transport)
        return;
    const QString port = transport == Transport::Tcp ? State().matrixIp : State().comPortName;
    lossReason_ = FailureReasons::kLinkLost.arg(port, reason);
    // The forced time-outs report the loss as LinkDown while lossReason_ is set. It is cleared
    // afterwards, so later time-outs read as missing answers.
    for (Exchange* exchange : exchanges_)
        exchange->TimeOutNow();
    lossReason_.clear();
}

void LinkEngine::Send(const CommandFrame& frame)
{
    link_.SendFrame(frame);
}

void LinkEngine::ShowMessage(const Notice& notice, MessageLength length,
                             std::function<void()> afterClose)
{
    notices_.ShowMessage(notice, length, std::move(afterClose));
}

void LinkEngine::ShowStandby()
{
    timers_->StopForStandby();
    CloseWait();
    // An open message is closed first, which also runs the actions waiting for its close.
    if (notices_.MessageShown())
        notices_.CloseMessage();
    ShowMessage(NoticeKind::Standby, MessageLength::Long);
    Explain(FailureReasons::kStandby);
    // An exchange made to survive standby carries its operation on.
    const bool goesOn = std::any_of(exchanges_.begin(), exchanges_.end(),
                                    [](const Exchange* exchange) { return exchange->IsActive(); });
    // The operation is concluded as Standby only when no tracked exchange is still active after
    // the timers stopped.
    if (!goesOn)
        Conclude(OutcomeKind::Standby, FailureReasons::kStandby);
}

// By default frames are ignored; subclasses that read replies override this.
void LinkEngine::HandleFrame(const CommandFrame&) {}
