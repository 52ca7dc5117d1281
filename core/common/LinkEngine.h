#pragma once

#include "Answer.h"
#include "Exchange.h"
#include "FrameAssembler.h"
#include "Link.h"
#include "Notices.h"
#include "Outcome.h"
#include "ProgramSettings.h"
#include "TimerHost.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

struct EngineContext {
    Link& link;
    Notices& notices;
    TimerHostFactory& timers;
    const ProgramSettings& settings;
};

// The base of the operations on one matrix, without widgets: checking the
// link before an operation, assembling the matrix's frames, sending, the
// notices, standby and how an operation ended. A view renders an engine's
// signals; a program without a display drives it alone.
class LinkEngine : public QObject, public LinkReceiver {
    Q_OBJECT
public:
    explicit LinkEngine(EngineContext context, QObject* parent = nullptr);
    ~LinkEngine() override;

    // Makes this engine the receiver of the matrix's bytes; connects again
    // to the same matrix when the TCP connection has dropped.
    void RebindSocket();

    void OnTcpBytes(QByteArrayView bytes) override;
    void OnSerialBytes(QByteArrayView bytes) override;

    // The link as it is: which matrix it reaches, over what.
    const LinkState& State() const { return link_.State(); }

signals:
    // An operation that must not be left half done started (true) or
    // ended (false).
    void busyChanged(bool busy);
    // The operation under way has ended, however it was started: what a
    // view follows. Whoever asked for an operation reads its answer.
    void operationEnded(const Outcome& outcome);

protected:
    Link& MatrixLink() { return link_; }
    Notices& Notifications() { return notices_; }
    TimerHost& Timers() { return *timers_; }

    // Runs `ready` when the selected link can carry a command: a connected
    // serial port, or a TCP connection, waiting for the result of one being
    // made. Otherwise shows the link's failure message.
    void CheckLinkThen(std::function<void()> ready);

    // Sends on the selected link.
    void Send(const CommandFrame& frame);

    void ShowMessage(const Notice& notice, MessageLength length = MessageLength::Usual,
                     std::function<void()> afterClose = {});
    void Explain(const QString& reason, LinkNeed need = LinkNeed::None)
    {
        notices_.Explain(reason, need);
    }
    // The answer of an operation asked for now; every public operation
    // opens one before it does anything else.
    template <typename Kind = Answer> std::shared_ptr<Kind> Ask() { return answers_.Open<Kind>(); }
    // The answer of the operation under way, to fill in; null when it was
    // not asked for (a press in the window) or is of another kind.
    template <typename Kind> Kind* Asked() const { return answers_.Latest<Kind>(); }
    // The answer under way goes on past the next outcome; its operation
    // finishes it later.
    std::shared_ptr<Answer> KeepAnswerOpen() { return answers_.TakeLatest(); }
    // Ends the operation: tells whoever drives the engine how it went.
    void Conclude(OutcomeKind kind, const QString& reason = {});
    void Conclude(const Outcome& outcome);
    // The link in use cannot carry a command now: shows its failure notice,
    // says why, and ends the operation with it.
    void EndLinkDown();
    // No answer to `what` came, sent again or not (or the link was lost
    // while waiting for it).
    void ConcludeNoAnswer(const QString& what, bool resent = true);
    void OpenWait(WaitFamily family) { notices_.OpenWait(family); }
    void CloseWait() { notices_.CloseWait(); }

    // The matrix reported standby: every timer and exchange of the engine that
    // does not survive it stops, the notices close and the standby notice
    // shows for 2.5 s.
    void ShowStandby();

    // The engine's exchanges: they end at once, through their time-out, when
    // the link they wait on is lost (no answer can come any more), and their
    // resends and time-outs go to the trace.
    void TrackExchanges(const std::vector<Exchange*>& exchanges);

    virtual bool AcceptsTcpBytes() const { return true; }
    virtual void HandleFrame(const CommandFrame& frame);
    // Whether the engine judges this reply by its checksum, for the trace.
    virtual bool TestsChecksum(const CommandFrame& frame) const
    {
        Q_UNUSED(frame);
        return false;
    }

private:
    void FinishLinkWait(bool connected);
    void OnLinkLost(Transport transport, const QString& reason);

    Link& link_;
    Notices& notices_;
    std::unique_ptr<TimerHost> timers_;
    FrameAssembler assembler_;
    std::function<void()> waitingForLink_;
    std::vector<Exchange*> exchanges_;
    OpenAnswers answers_;
    // Why the link was lost, while the exchanges end because of it.
    QString lossReason_;
};
