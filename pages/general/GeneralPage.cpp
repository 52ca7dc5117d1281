/*
 * Builds the General page and ties its widgets to the engine. Build and connect steps run before
 * the last connection is restored, so restoring can click the mode radio and reach the engine. The
 * last mode, port, address and search list live in a LastConnection that is saved to its file
 * whenever a link opens or a search lists an address. Each opened link also joins the remembered
 * matrices and sets the status lines to the matrix's size.
 */
#include "GeneralPage.h"

#include "AfterFirstPaint.h"
#include "NetConfigDialog.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

GeneralPage::GeneralPage(EngineContext context, QWidget* parent)
    : LinkPage(parent), engine_(context), lastConnectionFile_(context.settings.lastConnectionFile),
      last_(LastConnection::Load(lastConnectionFile_))
{
    // The widgets must exist before the Connect steps, which take their pointers.
    LockTabsWith(engine_);
    BuildConnectionColumn();
    BuildDeviceColumn();
    ConnectColumn();
    ConnectDeviceColumn();
    BuildMatrixMenu();
    // Serial is shown first, so restoring a TCP connection below switches from it through the
    // radio's click.
    ShowMode(Transport::Serial);
    RestoreLastConnection();
    // The system's ports are read once the page is on screen: walking them is
    // the slowest thing the first frame would otherwise wait for.
    RunAfterFirstPaint(*this, [this] { engine_.ScanComPorts(); });
}

void GeneralPage::OnPageShown(PageId page)
{
    // Over TCP only the page shown takes the matrix's bytes.
    engine_.TakeTcpBytes(page == PageId::General);
    if (page == PageId::General)
        engine_.ResetStatusReading();
}

void GeneralPage::ConnectColumn()
{
    connect(comMode_, &QRadioButton::clicked, this, [this] {
        engine_.SelectSerialMode();
        ShowMode(Transport::Serial);
    });
    connect(tcpMode_, &QRadioButton::clicked, this, [this] {
        engine_.SelectTcpMode();
        ShowMode(Transport::Tcp);
    });
    connect(comButton_, &QPushButton::clicked, this,
            [this] { engine_.ToggleComLink(portList_->currentText()); });
    connect(tcpButton_, &QPushButton::clicked, this,
            [this] { engine_.ToggleTcpLink(ipList_->currentText().trimmed()); });
    connect(ipList_, &QComboBox::activated, this,
            [this] { engine_.ChooseMatrix(ipList_->currentText().trimmed()); });
    connect(&engine_, &DeviceEngine::portsListed, this, &GeneralPage::ShowPorts);
    connect(&engine_, &DeviceEngine::comLinkShown, this, &GeneralPage::ShowComLink);
    connect(&engine_, &DeviceEngine::tcpLinkShown, this, &GeneralPage::ShowTcpLink);
    connect(&engine_, &DeviceEngine::tcpConnectPendingChanged, this,
            &GeneralPage::ShowTcpConnectPending);
    connect(&engine_, &DeviceEngine::comProblemShown, this, [this](const QString& advice) {
        // Next to "Open COM failed!": what the operator can do about it.
        auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Open COM failed!"),
                                    advice, QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setObjectName(QStringLiteral("comAdvice"));
        box->open();
    });
    connect(searchButton_, &QPushButton::clicked, &engine_, &DeviceEngine::SearchMatrix);
    connect(configButton_, &QPushButton::clicked, this, &GeneralPage::OpenConfigDialog);
    connect(&engine_, &DeviceEngine::matrixListCleared, ipList_, &QComboBox::clear);
    connect(&engine_, &DeviceEngine::matrixListed, this, &GeneralPage::ShowMatrixListed);
    // What connected is kept for the next start, with the last search's list.
    connect(&engine_, &DeviceEngine::comLinkShown, this, [this](bool open) {
        if (open) {
            RememberConnection(false);
            RememberMatrix(false);
            UseKnownSize();
        } else {
            ForgetConnectedMatrix(false);
        }
    });
    connect(&engine_, &DeviceEngine::tcpLinkShown, this, [this](bool open) {
        if (open) {
            RememberConnection(true);
            RememberMatrix(true);
            UseKnownSize();
        } else {
            ForgetConnectedMatrix(true);
        }
    });
    // The emptied list reaches the file only when the next address is listed.
    connect(&engine_, &DeviceEngine::matrixListCleared, this, [this] { last_.searchList.clear(); });
    connect(&engine_, &DeviceEngine::matrixListed, this, [this](const QString& ip) {
        // An address is kept once, and the file is saved for each one listed.
        if (!last_.searchList.contains(ip))
            last_.searchList << ip;
        last_.Save(lastConnectionFile_);
    });
}

// Once, at start-up: a mode chosen afterwards is the operator's and sticks.
void GeneralPage::RestoreLastConnection()
{
    for (const QString& ip : last_.searchList)
        ListMatrix(ip);
    // The edit text holds the last address even when it is not in the list.
    ipList_->setEditText(last_.matrixIp);
    // click() runs the radio's clicked handler, so the engine switches to TCP as well as the view.
    if (last_.tcp)
        tcpMode_->click();
}

int GeneralPage::ListMatrix(const QString& ip)
{
    // findText matches exactly, so each address appears once. With two entries, a new address
    // comes back as index 2.
    const int known = ipList_->findText(ip);
    if (known >= 0)
        return known;
    ipList_->addItem(ip);
    return ipList_->count() - 1;
}

void GeneralPage::RememberConnection(bool tcp)
{
    last_.tcp = tcp;
    // Only the current mode's field is replaced; the other mode's last port or address stays in
    // the file.
    if (tcp)
        last_.matrixIp = engine_.MatrixIp();
    else
        last_.port = portList_->currentText();
    last_.Save(lastConnectionFile_);
}

void GeneralPage::OpenConfigDialog()
{
    // The dialog is made on first use, parented to the page, and reused afterwards.
    if (!configDialog_)
        configDialog_ = new NetConfigDialog(engine_.Network(), this);
    configDialog_->ShowFor(engine_.MatrixIp(), engine_.MatrixMac());
}
