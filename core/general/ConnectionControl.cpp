/*
 * Opens and closes the serial and TCP links for the general page, and keeps the flags that link a
 * TCP connect to the status chain. A serial connect returns its result at once. A TCP connect runs
 * in two steps: ConnectTcp starts it, and FinishTcpConnect receives the outcome from the link.
 * Each successful connect sends the IrState query, which starts the settings read in
 * DeviceSettings. statusConnectBusy_ marks a connect that the status chain started, so
 * FinishTcpConnect either continues that chain or concludes it as LinkDown.
 */
#include "GeneralEngine.h"

#include "FailureReasons.h"
#include "Requests.h"

void GeneralEngine::ScanComPorts()
{
    const QStringList ports = PageLink().AvailablePorts();
    // The list is emitted only when it changes, so repeated scans that find the same ports cause
    // no updates.
    if (ports != listedPorts_) {
        listedPorts_ = ports;
        emit portsListed(ports);
    }
}

void GeneralEngine::ToggleComLink(const QString& portName)
{
    if (comLinkOpen_) {
        CloseComLink();
        return;
    }
    // With no port chosen, the link is never touched.
    if (portName.isEmpty()) {
        ShowMessage(NoticeKind::OpenComFailed);
        return;
    }
    if (!PageLink().ConnectSerial(portName)) {
        ShowMessage(NoticeKind::OpenComFailed);
        if (const QString advice = PageLink().SerialOpenProblem(); !advice.isEmpty())
            emit comProblemShown(advice);
        return;
    }
    // Rescanning stops while a port is open; CloseComLink scans once again.
    rescanPorts_.Stop();
    comLinkOpen_ = true;
    emit comLinkShown(true);
    // The matrix's settings are read after every connect.
    Send(Request::IrState());
}

void GeneralEngine::CloseComLink()
{
    comLinkOpen_ = false;
    PageLink().DisconnectSerial();
    emit comLinkShown(false);
    ScanComPorts();
}

void GeneralEngine::ToggleTcpLink(const QString& ip)
{
    // Every press blocks status replies, whether it opens the link or drops it.
    statusRepliesBlocked_ = true;
    // A second press while a connect is pending cancels that connect.
    if (State().sockConnected || TcpConnectPending()) {
        DropTcpLink();
        return;
    }
    tcpConnectPending_ = true;
    ConnectTcp(ip);
}

void GeneralEngine::ConnectTcp(const QString& ip)
{
    // The receiver is set before the connect so that the outcome is delivered to this engine.
    PageLink().SetReceiver(this);
    emit tcpConnectPendingChanged(true);
    // The link reports the outcome, at the latest on its connect deadline.
    PageLink().ConnectTcp(ip);
}

void GeneralEngine::FinishTcpConnect(bool connected)
{
    // Reads and clears the status-chain mark in one step, so a later plain connect does not resume
    // the chain.
    const bool forStatus = std::exchange(statusConnectBusy_, false);
    tcpConnectPending_ = false;
    emit tcpConnectPendingChanged(false);
    PageLink().SetTcpLinkOpen(connected);
    emit tcpLinkShown(connected);
    if (!connected) {
        ShowMessage(NoticeKind::ConnectToMatrixFailed, kTcpFailedMessageMs);
        if (forStatus)
            Conclude(OutcomeKind::LinkDown, FailureReasons::kNoTcpConnection.arg(State().matrixIp));
        return;
    }
    Send(Request::IrState());
    if (forStatus) {
        statusRepliesBlocked_ = false;
        OpenWaitPopup(WaitFamily::GettingStatus);
        // The status chain starts at step 1, after kStatusStartDelayMs.
        SendStatusQuery(1, kStatusStartDelayMs);
    }
}

void GeneralEngine::DropTcpLink()
{
    // The pending change is emitted only when a connect was actually pending.
    const bool wasPending = TcpConnectPending();
    tcpConnectPending_ = false;
    statusConnectBusy_ = false;
    if (wasPending)
        emit tcpConnectPendingChanged(false);
    PageLink().CloseTcp();
    PageLink().SetTcpLinkOpen(false);
    emit tcpLinkShown(false);
}

void GeneralEngine::SelectSerialMode()
{
    PageLink().SelectTransport(Transport::Serial);
    // Ports are scanned only when no port is open.
    if (!State().comConnected)
        ScanComPorts();
}

void GeneralEngine::SelectTcpMode()
{
    PageLink().SelectTransport(Transport::Tcp);
}

void GeneralEngine::ChooseMatrix(const QString& ip)
{
    QString mac;
    // When two found matrices share the IP, the last one's MAC wins; when none matches, the MAC
    // stays empty.
    for (const FoundMatrix& found : network_.Found()) {
        if (found.ip == ip)
            mac = found.mac;
    }
    PageLink().ChooseMatrix(ip, mac);
    // Choosing a matrix drops any current TCP link.
    DropTcpLink();
}

void GeneralEngine::SearchMatrix()
{
    DropTcpLink();
    emit matrixListCleared();
    network_.SearchMatrix();
}
