#pragma once

#include "DeviceEngine.h"
#include "LastConnection.h"
#include "LinkPage.h"
#include "MatrixStore.h"

#include <QMessageBox>
#include <QPointer>

class LampLabel;
class NetConfigDialog;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// First page: connection control, device status and device settings.
class GeneralPage : public LinkPage {
    Q_OBJECT
public:
    // The Status button's pause between a connect (or, on the serial link,
    // the press) and the first status query.
    static constexpr int kStatusStartDelayMs = 200;

    explicit GeneralPage(EngineContext context, QWidget* parent = nullptr);

    DeviceEngine& Engine() override { return engine_; }
    void ActivatePage() override { engine_.CheckLink(); }
    void OnPageShown(PageId page) override;

    QRadioButton& ComModeRadio() const { return *comMode_; }
    QRadioButton& TcpModeRadio() const { return *tcpMode_; }
    QComboBox& PortList() const { return *portList_; }
    QComboBox& MatrixIpList() const { return *ipList_; }
    QPushButton& ComButton() const { return *comButton_; }
    QPushButton& TcpButton() const { return *tcpButton_; }
    LampLabel& ComLamp() const { return *comLamp_; }
    LampLabel& TcpLamp() const { return *tcpLamp_; }
    QLabel& StatusLine(bool input, int port) const { return *statusLines_[LineOf(input, port)]; }
    QPushButton& StatusButton() const { return *statusButton_; }
    QPushButton& ClearButton() const { return *clearButton_; }
    QPushButton& FactoryResetButton() const { return *resetButton_; }
    // The question "Factory Reset" asks before anything is sent; null when
    // none is open.
    QMessageBox* FactoryResetQuestion() const { return resetQuestion_; }
    QCheckBox& BeepBox() const { return *beepBox_; }
    QPushButton& SearchButton() const { return *searchButton_; }
    QPushButton& ConfigButton() const { return *configButton_; }
    // "Config...": the network configuration dialog, made the first time.
    void OpenConfigDialog();
    NetConfigDialog* ConfigDialog() const { return configDialog_; }
    // A matrix met before, from the page's menu: its mode and port or
    // address are selected; nothing connects.
    void ChooseRemembered(const RememberedMatrix& matrix);
    // Names the matrix connected now; false, with the reason shown, when the
    // name is refused.
    bool NameConnectedMatrix(const QString& name);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildConnectionColumn();
    void ConnectColumn();
    void ShowPorts(const QStringList& ports);
    void ShowComLink(bool open);
    void ShowTcpLink(bool open);
    void ShowMode(Transport transport);
    void ShowTcpConnectPending(bool pending);
    void ShowMatrixListed(const QString& ip, bool current);
    void RestoreLastConnection();
    // An address is listed once; returns where it is.
    int ListMatrix(const QString& ip);
    void RememberConnection(bool tcp);
    void BuildMatrixMenu();
    // The matrix connected joins the remembered ones.
    void RememberMatrix(bool tcp);
    void ForgetConnectedMatrix(bool tcp);
    void BuildDeviceColumn();
    void ConnectDeviceColumn();
    void ShowPortLine(bool input, int port, std::optional<bool> connected);
    static std::size_t LineOf(bool input, int port)
    {
        return std::size_t((input ? 0 : DeviceEngine::kMostPorts) + port - 1);
    }
    // The status lines cover the ports of the matrix reached now.
    void UseKnownSize();
    void AskFactoryReset();

    DeviceEngine engine_;
    QString lastConnectionFile_;
    LastConnection last_;
    QGroupBox* modeGroup_ = nullptr;
    QRadioButton* comMode_ = nullptr;
    QRadioButton* tcpMode_ = nullptr;
    QGroupBox* comGroup_ = nullptr;
    QLabel* portLabel_ = nullptr;
    QComboBox* portList_ = nullptr;
    LampLabel* comLamp_ = nullptr;
    QPushButton* comButton_ = nullptr;
    QGroupBox* tcpGroup_ = nullptr;
    QLabel* ipLabel_ = nullptr;
    QComboBox* ipList_ = nullptr;
    LampLabel* tcpLamp_ = nullptr;
    QPushButton* tcpButton_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QPushButton* configButton_ = nullptr;
    NetConfigDialog* configDialog_ = nullptr;
    std::array<QLabel*, 2 * DeviceEngine::kMostPorts> statusLines_{};
    QPushButton* statusButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QPushButton* resetButton_ = nullptr;
    QPointer<QMessageBox> resetQuestion_;
    QCheckBox* beepBox_ = nullptr;
    MatrixStore store_{MatrixStore::DefaultPath()};
    // The store's key of the matrix connected; empty while none is.
    QString connectedLink_;
    QAction* nameMatrix_ = nullptr;
};
