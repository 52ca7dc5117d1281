#pragma once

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

// The main window's pages, which the engines still react to being shown.
enum class PageId { General = 1, Edid = 2, Matrix = 3, Upgrade = 4 };

struct EngineContext {
    Link& link;
    Notices& popups;
    TimerHostFactory& timers;
    const ProgramSettings& settings;
};

// The logic of one main-window page, without widgets: the link check of an
// activation, receiving bytes while shown, sending, the popups and standby.
// A view renders its signals; a program without a display drives it alone.
class PageEngine : public QObject, public LinkReceiver {
    Q_OBJECT
public:
    static constexpr int kStandbyMessageMs = 2500;

    explicit PageEngine(EngineContext context, QObject* parent = nullptr);
    ~PageEngine() override;

    // Runs 150 ms after the main window showed the page.
    virtual void ActivatePage() = 0;
    // Whether the operator may change tabs now (asked of every page).
    virtual bool AllowsTabChange() const { return true; }
    // The main window has just shown `page`, this one or another.
    virtual void OnPageShown(PageId page) { Q_UNUSED(page); }

    // Makes this page the receiver of the matrix's bytes; connects again to
    // the same matrix when the TCP connection has dropped.
    void RebindSocket();

    void OnTcpBytes(QByteArrayView bytes) override;
    void OnSerialBytes(QByteArrayView bytes) override;

signals:
    // Posted to the main window: the tab buttons are disabled while locked.
    void tabLockChanged(bool locked);
    // The operation asked for last has ended; sent once per operation.
    void operationEnded(const Outcome& outcome);

protected:
    Link& PageLink() { return link_; }
    const LinkState& State() const { return link_.State(); }
    Notices& Popups() { return popups_; }
    TimerHost& Timers() { return *timers_; }

    // Runs `ready` when the selected link can carry a command: a connected
    // serial port, or a TCP connection, waiting for the result of one being
    // made. Otherwise shows the link's failure message.
    void CheckLinkThen(std::function<void()> ready);

    // Sends on the selected link.
    void Send(const CommandFrame& frame);

    void ShowMessage(const Notice& notice, int ms = Notices::kMessageMs,
                     std::function<void()> afterClose = {});
    void Explain(const QString& reason) { popups_.Explain(reason); }
    // Ends the operation: tells whoever drives the engine how it went.
    void Conclude(OutcomeKind kind, const QString& reason = {});
    // The link in use cannot carry a command now: shows its failure notice,
    // says why, and ends the operation with it.
    void EndLinkDown();
    // No answer to `what` came, sent again or not (or the link was lost
    // while waiting for it).
    void ConcludeNoAnswer(const QString& what, bool resent = true);
    void OpenWaitPopup(WaitFamily family) { popups_.OpenWait(family); }
    void CloseWaitPopup() { popups_.CloseWait(); }

    // The matrix reported standby: every timer and exchange of the page that
    // does not survive it stops, the popups close and the standby notice
    // shows for 2.5 s.
    void ShowStandby();

    // The page's exchanges: they end at once, through their time-out, when
    // the link they wait on is lost (no answer can come any more), and their
    // resends and time-outs go to the trace.
    void TrackExchanges(const std::vector<Exchange*>& exchanges);

    virtual bool AcceptsTcpBytes() const { return true; }
    virtual void HandleFrame(const CommandFrame& frame);
    // Whether the page judges this reply by its checksum, for the trace.
    virtual bool TestsChecksum(const CommandFrame& frame) const
    {
        Q_UNUSED(frame);
        return false;
    }

private:
    void FinishLinkWait(bool connected);
    void OnLinkLost(Transport transport, const QString& reason);

    Link& link_;
    Notices& popups_;
    std::unique_ptr<TimerHost> timers_;
    FrameAssembler assembler_;
    std::function<void()> waitingForLink_;
    std::vector<Exchange*> exchanges_;
    // Why the link was lost, while the exchanges end because of it.
    QString lossReason_;
};
