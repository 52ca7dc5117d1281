/*
 * Runs the General page's serial and TCP links. A repeating port scan runs while no serial port is
 * held. Opening a port stops the scan, and closing it or choosing serial mode while unconnected
 * starts it again. Each toggle either opens or closes its link. A TCP connect stays pending until
 * FinishTcpConnect gets the link's outcome, and a drop clears that pending flag. Whichever link
 * opens, the same general command is sent first. State() carries the shared flags and addresses,
 * while the engine's own fields track this page's serial link and pending connect.
 */
#include "GeneralEngine.h"

#include "UserTexts.h"

void GeneralEngine::ScanComPorts()
{
    const QStringList ports = PageLink().AvailablePorts();
    // Listeners hear only of a changed list, so an unchanged system does not refill the port list
    // every scan.
    if (ports != listedPorts_) {
        listedPorts_ = ports;
        emit portsListed(ports);
    }
    // The scan is armed again each time, so it repeats every kScanPortsMs until ToggleComLink
    // stops it.
    scanPorts_.Start(kScanPortsMs);
}

void GeneralEngine::ToggleComLink(const QString& portName)
{
    if (comLinkOpen_) {
        CloseComLink();
        return;
    }
    // Line settings are reset before any attempt, so a failed open also leaves them at their
    // defaults.
    State().lineSettings = LineSettings{};
    if (portName.isEmpty()) {
        ShowMessage(UserTexts::kOpenComFailed);
        return;
    }
    State().comPortName = portName;
    if (!PageLink().OpenSerial(portName)) {
        ShowMessage(UserTexts::kOpenComFailed);
        return;
    }
    // No scanning while a port is held open.
    scanPorts_.Stop();
    comLinkOpen_ = true;
    State().comConnected = true;
    emit comLinkShown(true);
    SendGeneralCommand(0x01, 0x0A, 0x00);
}

void GeneralEngine::CloseComLink()
{
    State().lineSettings = LineSettings{};
    State().comConnected = false;
    comLinkOpen_ = false;
    PageLink().CloseSerial();
    emit comLinkShown(false);
    // Scanning resumes so the port list stays current while disconnected.
    scanPorts_.Start(kScanPortsMs);
}

void GeneralEngine::ToggleTcpLink(const QString& ip)
{
    statusRepliesBlocked = true;
    // A press while a connect is still pending cancels it instead of starting another.
    if (State().sockConnected || tcpConnectPending_) {
        DropTcpLink();
        return;
    }
    State().matrixIp = ip;
    PageLink().SetReceiver(this);
    // The constructor's handler passes an outcome on only while this flag is set.
    tcpConnectPending_ = true;
    // The link reports the outcome, at the latest on its connect deadline.
    PageLink().ConnectTcp(ip);
}

void GeneralEngine::FinishTcpConnect(bool connected)
{
    tcpConnectPending_ = false;
    State().tcpLinkOpen = connected;
    emit tcpLinkShown(connected);
    if (connected)
        SendGeneralCommand(0x01, 0x0A, 0x00);
    else
        ShowMessage(UserTexts::kConnectToMatrixFailed, kTcpFailedMessageMs);
}

void GeneralEngine::DropTcpLink()
{
    // Clearing the flag makes a late connect outcome fall on the floor.
    tcpConnectPending_ = false;
    PageLink().CloseTcp();
    State().tcpLinkOpen = false;
    emit tcpLinkShown(false);
}

void GeneralEngine::SelectSerialMode()
{
    if (!State().comConnected)
        scanPorts_.Start(kScanPortsMs);
    State().transport = Transport::Serial;
}

void GeneralEngine::SelectTcpMode()
{
    State().transport = Transport::Tcp;
}

void GeneralEngine::ChooseMatrix(const QString& ip)
{
    State().matrixIp = ip;
    // The link is dropped so the next connect goes to the newly chosen address.
    DropTcpLink();
}
