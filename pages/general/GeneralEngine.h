#pragma once

#include "PageEngine.h"

#include <QStringList>

// The General page's logic: the serial and TCP connections the other pages
// use, and the port list.
class GeneralEngine : public PageEngine {
    Q_OBJECT
public:
    static constexpr int kScanPortsMs = 500;
    static constexpr int kTcpFailedMessageMs = 1000;

    explicit GeneralEngine(PageContext context, QObject* parent = nullptr);

    void ActivatePage() override;
    void OnPageShown(PageId page) override;

    // The serial link failed: the page returns to its disconnected state.
    void OnLinkLost();

    // Lists the serial ports again; portsListed reports a changed list.
    void ScanComPorts();
    // Connects the port `portName`, or disconnects the one connected.
    void ToggleComLink(const QString& portName);
    // Connects the matrix at `ip`, or drops the connection made or pending.
    void ToggleTcpLink(const QString& ip);
    void SelectSerialMode();
    void SelectTcpMode();
    // A matrix address chosen in the list: the TCP link must be made again.
    void ChooseMatrix(const QString& ip);

    void SendGeneralCommand(int group, int command, int parameter);

    bool ComLinkOpen() const { return comLinkOpen_; }

    // Status replies over TCP are ignored while set; set on every TCP connect
    // and whenever the main window shows this page.
    bool statusRepliesBlocked = true;
    // The next Status press over the serial link opens the port again.
    bool reopenComOnStatus = false;

signals:
    void portsListed(const QStringList& ports);
    void comLinkShown(bool open);
    void tcpLinkShown(bool open);

protected:
    bool AcceptsTcpBytes() const override;

private:
    void CloseComLink();
    void FinishTcpConnect(bool connected);
    void DropTcpLink();

    Timer scanPorts_;
    QStringList listedPorts_;
    // The page's own COM link is open.
    bool comLinkOpen_ = false;
    bool tcpConnectPending_ = false;
};
