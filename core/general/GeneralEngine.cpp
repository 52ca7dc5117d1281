#include "GeneralEngine.h"

#include "Replies.h"

GeneralEngine::GeneralEngine(PageContext context, QObject* parent)
    : PageEngine(context, PageId::General, parent),
      rescanPorts_(Timers(), [this] { ScanComPorts(); }), statusQuery_(Timers()),
      beepSet_(Timers()), resetStep_(Timers(), Timer::Standby::Survives),
      network_(context.link, context.popups, context.timers, context.settings)
{
    // While no port is connected the list follows the ports as they come
    // and go; nothing is scanned in between.
    connect(&PageLink(), &Link::portsChanged, this, [this] {
        if (!State().comConnected)
            rescanPorts_.Start(kRescanDelayMs);
    });
    connect(&network_, &NetworkEngine::matrixFound, this, [this](const FoundMatrix& matrix) {
        const bool first = network_.Found().size() == 1;
        if (first)
            PageLink().ChooseMatrix(matrix.ip, matrix.mac);
        emit matrixListed(matrix.ip, first);
    });
    connect(&PageLink(), &Link::tcpConnectFinished, this, [this](bool connected) {
        if (TcpConnectPending())
            FinishTcpConnect(connected);
    });
    statusQuery_.OnTimeOut([this] { EndStatusWithTimeOut(); });
    resetStep_.OnTimeOut([this] { EndResetWithTimeOut(); });
    beepSet_.OnTimeOut([this] { ConcludeNoAnswer(QStringLiteral("the beep setting"), false); });
    TrackExchanges({&statusQuery_, &beepSet_, &resetStep_});
    // A socket that refuses a write is gone: the page shows it down.
    connect(&PageLink(), &Link::linkLost, this, [this](Transport transport) {
        if (transport == Transport::Tcp && State().tcpLinkOpen)
            DropTcpLink();
    });
}

void GeneralEngine::ActivatePage()
{
    if (!State().IsTcp() && !State().comConnected)
        ScanComPorts();
    // The General page sends no query of its own when it is shown.
    CheckLinkThen([] {});
}

void GeneralEngine::OnPageShown(PageId page)
{
    if (page != PageId::General)
        return;
    statusRepliesBlocked_ = true;
    reopenComOnStatus_ = true;
}

void GeneralEngine::OnLinkLost()
{
    comLinkOpen_ = true;
    CloseComLink();
}

bool GeneralEngine::AcceptsTcpBytes() const
{
    return State().currentPage == PageId::General && State().IsTcp();
}

bool GeneralEngine::TestsChecksum(const CommandFrame& frame) const
{
    // Only a port status reply over the serial link is judged by its checksum.
    return !State().IsTcp() && DecodePortStatus(frame).has_value();
}

void GeneralEngine::HandleFrame(const CommandFrame& frame)
{
    if (IsStandbyFrame(frame)) {
        // The status chain stops with every other timer of the page; a
        // factory reset runs on.
        statusStep_ = 0;
        ShowStandby();
        return;
    }
    const auto status = DecodePortStatus(frame);
    if (!status || status->port < 1 || status->port > kStatusLines / 2) {
        OnSettingsReply(frame);
        return;
    }
    const bool taken = State().IsTcp() ? !statusRepliesBlocked_ : IsFrameIntact(frame);
    if (taken)
        ShowPortState(frame, *status);
}
