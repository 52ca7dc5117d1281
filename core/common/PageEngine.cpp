#include "PageEngine.h"

#include "ByteView.h"
#include "FailureReasons.h"
#include "Trace.h"

#include <algorithm>
#include <utility>

PageEngine::PageEngine(EngineContext context, QObject* parent)
    : QObject(parent), link_(context.link), popups_(context.popups),
      timers_(context.timers.CreateTimerHost()), assembler_([this](const CommandFrame& frame) {
          TraceReceived(State().transport, frame, TestsChecksum(frame));
          HandleFrame(frame);
      })
{
    connect(&link_, &Link::tcpConnectFinished, this, &PageEngine::FinishLinkWait);
    // Posted: the loss is found in the middle of a send.
    connect(&link_, &Link::linkLost, this, &PageEngine::OnLinkLost, Qt::QueuedConnection);
    // A connection the matrix closed carries no answer either; the next page
    // shown connects again.
    connect(
        &link_, &Link::tcpClosed, this,
        [this] { OnLinkLost(Transport::Tcp, QStringLiteral("closed by the matrix")); },
        Qt::QueuedConnection);
}

PageEngine::~PageEngine()
{
    if (link_.Receiver() == this)
        link_.SetReceiver(nullptr);
}

void PageEngine::RebindSocket()
{
    link_.SetReceiver(this);
    if (!State().sockConnected && !link_.TcpConnecting())
        link_.ConnectTcp(State().matrixIp);
}

void PageEngine::OnTcpBytes(QByteArrayView bytes)
{
    if (AcceptsTcpBytes())
        assembler_.Push(AsBytes(bytes));
}

void PageEngine::OnSerialBytes(QByteArrayView bytes)
{
    if (!State().IsTcp())
        assembler_.Push(AsBytes(bytes));
}

void PageEngine::CheckLinkThen(std::function<void()> ready)
{
    if (!State().IsTcp()) {
        // The port is the operator's: it stays open across pages, and is
        // opened again here only if it closed.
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
        waitingForLink_ = std::move(ready);
        return;
    }
    EndLinkDown();
}

void PageEngine::Conclude(OutcomeKind kind, const QString& reason)
{
    emit operationEnded(Outcome{kind, reason});
}

void PageEngine::EndLinkDown()
{
    ShowMessage(State().IsTcp() ? NoticeKind::ConnectToMatrixFailed : NoticeKind::OpenComFailed);
    QString reason;
    if (State().IsTcp())
        reason = FailureReasons::kNoTcpLink;
    else if (State().comConnected)
        reason = FailureReasons::kComPortClosed.arg(State().comPortName);
    else
        reason = FailureReasons::kNoComPort;
    Explain(reason);
    Conclude(OutcomeKind::LinkDown, reason);
}

void PageEngine::ConcludeNoAnswer(const QString& what, bool resent)
{
    // A lost link is the reason, not the answer that can no longer come; the
    // main window has said so already.
    if (!lossReason_.isEmpty()) {
        Conclude(OutcomeKind::LinkDown, lossReason_);
        return;
    }
    const QString reason =
        (resent ? FailureReasons::kNoAnswer : FailureReasons::kNoAnswerOnce).arg(what);
    Explain(reason);
    emit operationEnded(Outcome{OutcomeKind::TimedOut, reason, resent});
}

void PageEngine::FinishLinkWait(bool connected)
{
    auto ready = std::exchange(waitingForLink_, nullptr);
    // A page the operator has left since does not act on the result.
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

void PageEngine::TrackExchanges(const std::vector<Exchange*>& exchanges)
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

void PageEngine::OnLinkLost(Transport transport, const QString& reason)
{
    if (transport != State().transport)
        return;
    const QString port = transport == Transport::Tcp ? State().matrixIp : State().comPortName;
    lossReason_ = FailureReasons::kLinkLost.arg(port, reason);
    for (Exchange* exchange : exchanges_)
        exchange->TimeOutNow();
    lossReason_.clear();
}

void PageEngine::Send(const CommandFrame& frame)
{
    link_.SendFrame(frame);
}

void PageEngine::ShowMessage(const Notice& notice, int ms, std::function<void()> afterClose)
{
    popups_.ShowMessage(notice, ms, std::move(afterClose));
}

void PageEngine::ShowStandby()
{
    timers_->StopForStandby();
    CloseWaitPopup();
    if (popups_.MessageShown())
        popups_.CloseMessage();
    ShowMessage(NoticeKind::Standby, kStandbyMessageMs);
    Explain(FailureReasons::kStandby);
    // An exchange made to survive standby carries its operation on.
    const bool goesOn = std::any_of(exchanges_.begin(), exchanges_.end(),
                                    [](const Exchange* exchange) { return exchange->IsActive(); });
    if (!goesOn)
        Conclude(OutcomeKind::Standby, FailureReasons::kStandby);
}

void PageEngine::HandleFrame(const CommandFrame&) {}
