/*
 * Runs the connection page's logic: it opens and closes the serial port and the TCP socket on the
 * shared link, lists serial ports and found matrices, and routes incoming frames. HandleFrame
 * sends standby to ShowStandby and in-range port status replies to the status chain. Everything
 * else goes to the factory reset, then to the settings. Each operation that returns an Answer
 * creates it with Ask before starting its helper, and the portStateShown and beepShown handlers
 * fill that answer in. When statusConnectBusy_ is set, FinishTcpConnect continues or ends a status
 * read.
 */
#include "DeviceEngine.h"

#include "FailureReasons.h"
#include "Replies.h"
#include "Requests.h"

#include <algorithm>

DeviceEngine::DeviceEngine(EngineContext context, QObject* parent)
    : LinkEngine(context, parent), rescanPorts_(Timers(), [this] { ScanComPorts(); }),
      status_(*this), settings_(*this), reset_(*this),
      network_(context.link, context.notices, context.timers, context.settings)
{
    // While no port is connected the list follows the ports as they come
    // and go; nothing is scanned in between.
    connect(&MatrixLink(), &Link::portsChanged, this, [this] {
        // Once a serial port is connected, port changes no longer rescan; the 100 ms delay gathers
        // a burst of changes into one scan.
        if (!State().comConnected)
            rescanPorts_.Start(kRescanDelayMs);
    });
    connect(&network_, &NetworkEngine::matrixFound, this, [this](const FoundMatrix& matrix) {
        // A Found() size of 1 marks the first answer, and only that one becomes the chosen matrix.
        const bool first = network_.Found().size() == 1;
        if (first)
            MatrixLink().ChooseMatrix(matrix.ip, matrix.mac);
        emit matrixListed(matrix.ip, first);
    });
    connect(&MatrixLink(), &Link::tcpConnectFinished, this, [this](bool connected) {
        // Only a connect this engine started, by a toggle or a status read, is finished here.
        if (TcpConnectPending())
            FinishTcpConnect(connected);
    });
    TrackExchanges({&status_.Waiting(), &settings_.Waiting(), &reset_.Waiting()});
    connect(this, &DeviceEngine::portStateShown, this,
            [this](bool input, int port, std::optional<bool> connected) {
                // With no pending status answer, or for a line being reset to unknown, the answer
                // is left unchanged.
                if (auto* status = Asked<PortStatusAnswer>(); status && connected)
                    (input ? status->inputs : status->outputs).insert(port, *connected);
            });
    connect(this, &DeviceEngine::beepShown, this, [this](bool on) {
        if (auto* beep = Asked<BeepAnswer>())
            beep->on = on;
    });
    // A socket that refuses a write is gone: the page shows it down.
    connect(&MatrixLink(), &Link::linkLost, this, [this](Transport transport) {
        // Only a TCP link shown open is dropped; a lost serial link is not handled here.
        if (transport == Transport::Tcp && State().tcpLinkOpen)
            DropTcpLink();
    });
}

void DeviceEngine::CheckLink()
{
    // In serial mode with no port connected, the port list is refreshed first; the empty callback
    // means the check only reports a failure.
    if (!State().IsTcp() && !State().comConnected)
        ScanComPorts();
    CheckLinkThen([] {});
}

void DeviceEngine::ResetStatusReading()
{
    statusRepliesBlocked_ = true;
    reopenComOnStatus_ = true;
}

void DeviceEngine::OnLinkLost()
{
    comLinkOpen_ = true;
    CloseComLink();
}

bool DeviceEngine::AcceptsTcpBytes() const
{
    // Both the TakeTcpBytes switch and TCP mode must hold for TCP bytes to be taken.
    return takesTcpBytes_ && State().IsTcp();
}

bool DeviceEngine::TestsChecksum(const CommandFrame& frame) const
{
    // Only a port status reply over the serial link is judged by its checksum.
    return !State().IsTcp() && DecodePortStatus(frame).has_value();
}

void DeviceEngine::HandleFrame(const CommandFrame& frame)
{
    if (IsStandbyFrame(frame)) {
        // The status chain stops with every other timer of the engine; a
        // factory reset runs on.
        status_.Forget();
        ShowStandby();
        return;
    }
    const auto status = DecodePortStatus(frame);
    // A reply outside 1 to the asked count (input 5 with 4 inputs asked, say) is not treated as
    // status, so it goes to the reset and then the settings.
    if (!status || status->port < 1 ||
        status->port > (status->input ? statusInputs_ : statusOutputs_)) {
        if (!reset_.Take(frame))
            settings_.OnReply(frame);
        return;
    }
    // Over TCP, a status reply counts only once a status read has unblocked replies; over serial,
    // it must pass the integrity check instead.
    const bool taken = State().IsTcp() ? !statusRepliesBlocked_ : IsFrameIntact(frame);
    if (taken) {
        ShowPortLine(*status);
        status_.OnReply(frame);
    }
}

void DeviceEngine::ShowPortLine(const PortStatusReply& reply)
{
    (reply.input ? inputStates_ : outputStates_)[std::size_t(reply.port - 1)] = reply.connected;
    emit portStateShown(reply.input, reply.port, reply.connected);
}

void DeviceEngine::UsePortCounts(int inputs, int outputs)
{
    // Counts clamp to 1..8, so 0 becomes 1 and 12 becomes 8; the range check in HandleFrame then
    // keeps the array index in ShowPortLine in bounds.
    statusInputs_ = std::clamp(inputs, 1, kMostPorts);
    statusOutputs_ = std::clamp(outputs, 1, kMostPorts);
}

QString DeviceEngine::PortLineText(bool input, int port, bool connected)
{
    // Outputs are lettered from A: port 4 gives 'A' + 3, "HDMI OUTD".
    const QString name = input ? QStringLiteral("HDMI IN%1").arg(port)
                               : QStringLiteral("HDMI OUT%1").arg(QChar('A' + port - 1));
    return name + (connected ? QStringLiteral(": Connect") : QStringLiteral(": Disconnect"));
}

void DeviceEngine::ClearStatusLines()
{
    inputStates_ = {};
    outputStates_ = {};
    // All 16 lines of both sides are reported unknown, whatever the port counts in use.
    for (const bool input : {true, false}) {
        for (int port = 1; port <= kMostPorts; ++port)
            emit portStateShown(input, port, std::nullopt);
    }
}

std::shared_ptr<PortStatusAnswer>
DeviceEngine::StartStatusSequence(const QString& portName, const QString& ip, int afterLinkMs)
{
    // The answer exists before the chain starts, so the portStateShown handler finds it for every
    // reply of this read.
    auto answer = Ask<PortStatusAnswer>();
    status_.Start(portName, ip, afterLinkMs);
    return answer;
}

std::shared_ptr<BeepAnswer> DeviceEngine::ReadSettings()
{
    auto answer = Ask<BeepAnswer>();
    settings_.Read();
    return answer;
}

std::shared_ptr<BeepAnswer> DeviceEngine::ToggleBeep()
{
    auto answer = Ask<BeepAnswer>();
    settings_.ToggleBeep();
    return answer;
}

std::shared_ptr<Answer> DeviceEngine::StartFactoryReset()
{
    auto answer = Ask();
    reset_.Start();
    return answer;
}

bool DeviceEngine::LinkReadyForSetting()
{
    // The selected mode decides which link must be connected; either failure ends the operation as
    // link down.
    if (State().IsTcp() && !State().sockConnected) {
        EndLinkDown();
        return false;
    }
    if (!State().IsTcp() && !State().comConnected) {
        EndLinkDown();
        return false;
    }
    return true;
}

void DeviceEngine::ScanComPorts()
{
    const QStringList ports = MatrixLink().AvailablePorts();
    // portsListed fires only when the list differs from the one last reported.
    if (ports != listedPorts_) {
        listedPorts_ = ports;
        emit portsListed(ports);
    }
}

void DeviceEngine::ToggleComLink(const QString& portName)
{
    // An open port is closed whatever portName says.
    if (comLinkOpen_) {
        CloseComLink();
        return;
    }
    if (portName.isEmpty()) {
        ShowMessage(NoticeKind::OpenComFailed);
        return;
    }
    if (!MatrixLink().ConnectSerial(portName)) {
        ShowMessage(NoticeKind::OpenComFailed);
        if (const QString advice = MatrixLink().SerialOpenProblem(); !advice.isEmpty())
            emit comProblemShown(advice);
        return;
    }
    rescanPorts_.Stop();
    comLinkOpen_ = true;
    emit comLinkShown(true);
    // The matrix's settings are read after every connect.
    Send(Request::IrState());
}

void DeviceEngine::CloseComLink()
{
    comLinkOpen_ = false;
    MatrixLink().DisconnectSerial();
    emit comLinkShown(false);
    ScanComPorts();
}

void DeviceEngine::ToggleTcpLink(const QString& ip)
{
    statusRepliesBlocked_ = true;
    // A press while connected or connecting drops the link instead of starting a second connect.
    if (State().sockConnected || TcpConnectPending()) {
        DropTcpLink();
        return;
    }
    // The toggle blocks TCP status replies again; only a connect made for a status read unblocks
    // them.
    tcpConnectPending_ = true;
    ConnectTcp(ip);
}

void DeviceEngine::ConnectTcp(const QString& ip)
{
    // The engine becomes the link's receiver before connecting, so replies after the connect reach
    // it.
    MatrixLink().SetReceiver(this);
    emit tcpConnectPendingChanged(true);
    // The link reports the outcome, at the latest on its connect deadline.
    MatrixLink().ConnectTcp(ip);
}

void DeviceEngine::FinishTcpConnect(bool connected)
{
    // Whether this connect belonged to a status read is read and cleared at once; it decides below
    // whether that read ends or goes on.
    const bool forStatus = std::exchange(statusConnectBusy_, false);
    tcpConnectPending_ = false;
    emit tcpConnectPendingChanged(false);
    MatrixLink().SetTcpLinkOpen(connected);
    emit tcpLinkShown(connected);
    if (!connected) {
        ShowMessage(NoticeKind::ConnectToMatrixFailed, MessageLength::Brief);
        if (forStatus)
            Conclude(OutcomeKind::LinkDown, FailureReasons::kNoTcpConnection.arg(State().matrixIp));
        return;
    }
    // Each successful connect reads the IR setting, and DeviceSettings follows it with the beep
    // read.
    Send(Request::IrState());
    if (forStatus) {
        statusRepliesBlocked_ = false;
        status_.BeginAfterLink();
    }
}

void DeviceEngine::DropTcpLink()
{
    // Only a connect in progress is reported as ended; the socket is closed and shown down in
    // every case.
    const bool wasPending = TcpConnectPending();
    tcpConnectPending_ = false;
    statusConnectBusy_ = false;
    if (wasPending)
        emit tcpConnectPendingChanged(false);
    MatrixLink().CloseTcp();
    MatrixLink().SetTcpLinkOpen(false);
    emit tcpLinkShown(false);
}

void DeviceEngine::SelectSerialMode()
{
    MatrixLink().SelectTransport(Transport::Serial);
    if (!State().comConnected)
        ScanComPorts();
}

void DeviceEngine::SelectTcpMode()
{
    MatrixLink().SelectTransport(Transport::Tcp);
}

void DeviceEngine::ChooseMatrix(const QString& ip)
{
    QString mac;
    // The last found entry with this address gives the MAC; an address not found leaves it empty.
    for (const FoundMatrix& found : network_.Found()) {
        if (found.ip == ip)
            mac = found.mac;
    }
    MatrixLink().ChooseMatrix(ip, mac);
    // Dropping the link makes the next connect go to the newly chosen matrix.
    DropTcpLink();
}

void DeviceEngine::SearchMatrix()
{
    // The view's list empties before the search starts, so later answers are listed fresh.
    DropTcpLink();
    emit matrixListCleared();
    network_.SearchMatrix();
}
