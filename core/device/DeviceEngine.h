#pragma once

#include "DeviceAnswers.h"
#include "DeviceSettings.h"
#include "FactoryReset.h"
#include "LinkEngine.h"
#include "NetworkEngine.h"
#include "PortStatusChain.h"
#include "Replies.h"

#include <QStringList>

#include <array>
#include <optional>

// The connections and the device: the serial and TCP connections every
// other engine uses, the port list, the device status (which inputs and outputs have a
// device connected) and the device settings (beep, factory reset).
class DeviceEngine : public LinkEngine {
    Q_OBJECT
public:
    // A burst of changes (an adapter's several device nodes) is one rescan.
    static constexpr int kRescanDelayMs = 100;
    static constexpr int kStatusWaitMs = 5000;
    static constexpr int kResetWaitMs = 5000;
    // How long a beep setting waits for the matrix's acknowledgement; it is
    // not sent again.
    static constexpr int kBeepWaitMs = 5000;
    // Status lines: inputs 1..4, then outputs A..D.
    static constexpr int kStatusLines = 8;
    // The most ports a side the status read covers.
    static constexpr int kMostPorts = 8;

    explicit DeviceEngine(EngineContext context, QObject* parent = nullptr);

    // Looks for serial ports when none is connected, and checks the link in
    // use; nothing is sent.
    void CheckLink();
    // The status replies over TCP wait for the next status read again, and
    // that read opens the serial port again first.
    void ResetStatusReading();

    // The serial link failed: the page returns to its disconnected state.
    void OnLinkLost();

    // Lists the serial ports again; portsListed reports a changed list. The
    // list is read again only when the system reports a change.
    void ScanComPorts();
    // Connects the port `portName`, or disconnects the one connected.
    void ToggleComLink(const QString& portName);
    // Connects the matrix at `ip`, or drops the connection made or pending.
    void ToggleTcpLink(const QString& ip);
    void SelectSerialMode();
    void SelectTcpMode();
    // A matrix address chosen in the list: the TCP link must be made again.
    void ChooseMatrix(const QString& ip);
    // Drops the TCP link and searches for the matrices on the network.
    void SearchMatrix();
    NetworkEngine& Network() { return network_; }
    QString MatrixIp() const { return State().matrixIp; }
    QString MatrixMac() const { return State().matrixMac; }

    // Reads the port states one after another. `portName` and `ip` are
    // for a link that must be made first. The first query waits
    // `afterLinkMs` after that link is made, and on the serial link always:
    // a pause a front end may want; none unless asked.
    std::shared_ptr<PortStatusAnswer> StartStatusSequence(const QString& portName,
                                                          const QString& ip, int afterLinkMs = 0);
    // The Clear button.
    void ClearStatusLines();
    // Reads the IR and beep settings; beepShown tells the beep's.
    std::shared_ptr<BeepAnswer> ReadSettings();
    // The beep box was clicked: asks the matrix for the other setting.
    std::shared_ptr<BeepAnswer> ToggleBeep();
    std::shared_ptr<Answer> StartFactoryReset();

    bool ComLinkOpen() const { return comLinkOpen_; }
    bool TcpConnectPending() const { return tcpConnectPending_ || statusConnectBusy_; }
    // Whether the engine takes what the matrix sends over TCP while it
    // holds the link: a front end that shows other operations turns it off
    // while they run. On unless told.
    void TakeTcpBytes(bool take) { takesTcpBytes_ = take; }
    bool TakesTcpBytes() const { return takesTcpBytes_; }
    // The status read asks about this many ports a side (4 and 4 unless
    // told; at most kMostPorts).
    void UsePortCounts(int inputs, int outputs);
    int StatusInputs() const { return statusInputs_; }
    int StatusOutputs() const { return statusOutputs_; }
    // What the status read told of a port: connected, not, or nothing yet.
    std::optional<bool> PortState(bool input, int port) const
    {
        return (input ? inputStates_ : outputStates_)[std::size_t(port - 1)];
    }
    bool BeepOn() const { return settings_.BeepOn(); }
    bool IrControlOn() const { return settings_.IrControlOn(); }
    // "HDMI IN1: Connect", "HDMI OUTD: Disconnect", ...
    static QString PortLineText(bool input, int port, bool connected);

    // Status replies over TCP are ignored while set; set on every TCP connect
    // and by ResetStatusReading.
    bool StatusRepliesBlocked() const { return statusRepliesBlocked_; }
    // The next Status press over the serial link opens the port again if it
    // has closed.
    bool ReopenComOnStatus() const { return reopenComOnStatus_; }

signals:
    void portsListed(const QStringList& ports);
    void comLinkShown(bool open);
    void tcpLinkShown(bool open);
    // A TCP connect started or ended; the view shows that it is under way.
    void tcpConnectPendingChanged(bool pending);
    // A serial port would not open, and the operator can do something about
    // it (join the port's group, close the program holding it).
    void comProblemShown(const QString& advice);
    // Input or output `port` is `connected`, or its state is unknown again.
    void portStateShown(bool input, int port, std::optional<bool> connected);
    void beepShown(bool on);
    // A search began: the list of matrices is empty again.
    void matrixListCleared();
    // A matrix answered the search; the first one is the current matrix.
    void matrixListed(const QString& ip, bool current);

protected:
    bool AcceptsTcpBytes() const override;
    bool TestsChecksum(const CommandFrame& frame) const override;
    void HandleFrame(const CommandFrame& frame) override;

private:
    friend struct EngineAccess;
    friend class DeviceSettings;
    friend class FactoryReset;
    friend class PortStatusChain;

    void CloseComLink();
    void ConnectTcp(const QString& ip);
    void FinishTcpConnect(bool connected);
    void DropTcpLink();
    // The selected link can carry a command; otherwise says why.
    bool LinkReadyForSetting();

    void ShowPortLine(const PortStatusReply& reply);

    Timer rescanPorts_;
    QStringList listedPorts_;
    // The page's own COM link is open.
    bool comLinkOpen_ = false;
    bool tcpConnectPending_ = false;
    bool statusRepliesBlocked_ = true;
    // A Status press over TCP is connecting the socket.
    bool statusConnectBusy_ = false;
    bool reopenComOnStatus_ = false;
    bool takesTcpBytes_ = true;
    std::array<std::optional<bool>, kMostPorts> inputStates_{};
    std::array<std::optional<bool>, kMostPorts> outputStates_{};
    int statusInputs_ = 4;
    int statusOutputs_ = 4;

    PortStatusChain status_;
    DeviceSettings settings_;
    FactoryReset reset_;

    NetworkEngine network_;
};
