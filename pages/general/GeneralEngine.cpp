/*
 * Sets up the General page's engine. A port-scan timer calls ScanComPorts, and a handler passes
 * the link's TCP outcome on only while a connect is pending. Activation scans ports only in serial
 * mode with no port open. Showing this page blocks TCP status replies and marks the serial port to
 * be reopened on the next Status press.
 */
#include "GeneralEngine.h"

GeneralEngine::GeneralEngine(PageContext context, QObject* parent)
    : PageEngine(context, PageId::General, parent), scanPorts_(Timers(), [this] { ScanComPorts(); })
{
    connect(&PageLink(), &Link::tcpConnectFinished, this, [this](bool connected) {
        if (tcpConnectPending_)
            FinishTcpConnect(connected);
    });
}

void GeneralEngine::ActivatePage()
{
    if (!State().IsTcp() && !State().comConnected)
        scanPorts_.Start(kScanPortsMs);
    // The General page sends no query of its own when it is shown.
    CheckLinkThen([] {});
}

void GeneralEngine::OnPageShown(PageId page)
{
    if (page != PageId::General)
        return;
    statusRepliesBlocked = true;
    reopenComOnStatus = true;
}

void GeneralEngine::OnLinkLost()
{
    comLinkOpen_ = true;
    CloseComLink();
}

bool GeneralEngine::AcceptsTcpBytes() const
{
    return State().currentPage == PageId::General;
}

void GeneralEngine::SendGeneralCommand(int group, int command, int parameter)
{
    SendCommand(FrameLayout::General, {group, command, parameter});
}
