/*
 * Builds and updates the General page's connection column: the mode choice, the COM group with
 * port list, lamp and button, and the TCP group with an editable IP list, lamp, search and config
 * buttons. Each Show method sets button text, lamps and enabled controls from the link state it is
 * given. ShowMode also asks the engine whether the COM link is open.
 */
#include "GeneralPage.h"

#include "DialogUnits.h"
#include "LampLabel.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {
const QString kConnect = QStringLiteral("Connect");
const QString kDisconnect = QStringLiteral("Disconnect");
} // namespace

// The left column of the page, at its dialog-unit positions.
void GeneralPage::BuildConnectionColumn()
{
    const QFont pageFont = PageFont(font());
    setFont(pageFont);
    const DialogUnits du(pageFont);
    auto place = [&](QWidget* widget, int x, int y, int w, int h) {
        widget->setGeometry(du.Rect(x, y, w, h));
        return widget;
    };

    modeGroup_ = new QGroupBox(QStringLiteral("Control Mode Select"), this);
    place(modeGroup_, 7, 7, 147, 53);
    comMode_ = new QRadioButton(QStringLiteral("COM Control Mode"), this);
    place(comMode_, 15, 25, 77, 10);
    tcpMode_ = new QRadioButton(QStringLiteral("TCP Control Mode"), this);
    place(tcpMode_, 15, 41, 74, 10);

    comGroup_ = new QGroupBox(QStringLiteral("COM Control Mode"), this);
    place(comGroup_, 7, 69, 147, 53);
    portLabel_ = new QLabel(QStringLiteral("Port"), this);
    place(portLabel_, 15, 87, 14, 8);
    portList_ = new QComboBox(this);
    place(portList_, 15, 99, 71, 13);
    comLamp_ = new LampLabel(this);
    comLamp_->SetSubject(QStringLiteral("COM link"));
    place(comLamp_, 119, 80, 20, 20);
    comButton_ = new QPushButton(kConnect, this);
    place(comButton_, 103, 99, 46, 14);

    tcpGroup_ = new QGroupBox(QStringLiteral("TCP Control Mode"), this);
    place(tcpGroup_, 7, 131, 147, 68);
    ipLabel_ = new QLabel(QStringLiteral("Matrix  IP"), this);
    place(ipLabel_, 15, 146, 32, 8);
    ipList_ = new QComboBox(this);
    ipList_->setEditable(true);
    // Typed addresses are not added by the combo box itself; entries come in through ListMatrix.
    ipList_->setInsertPolicy(QComboBox::NoInsert);
    place(ipList_, 15, 158, 71, 13);
    tcpLamp_ = new LampLabel(this);
    tcpLamp_->SetSubject(QStringLiteral("TCP link"));
    place(tcpLamp_, 119, 142, 20, 20);
    tcpButton_ = new QPushButton(kConnect, this);
    place(tcpButton_, 103, 162, 46, 14);
    searchButton_ = new QPushButton(QStringLiteral("Search"), this);
    place(searchButton_, 15, 178, 30, 14);
    configButton_ = new QPushButton(QStringLiteral("Config..."), this);
    place(configButton_, 54, 178, 30, 14);

    // The group boxes go beneath the controls placed on them so their frames never cover those
    // controls.
    for (QGroupBox* group : {modeGroup_, comGroup_, tcpGroup_})
        group->lower();

    // COM mode starts checked.
    comMode_->setChecked(true);
}

void GeneralPage::ShowPorts(const QStringList& ports)
{
    // The chosen port stays chosen while it is present; at the first listing
    // the port last connected is, if present; otherwise the first port.
    const QString current =
        portList_->count() == 0 && !last_.port.isEmpty() ? last_.port : portList_->currentText();
    portList_->clear();
    portList_->addItems(ports);
    // indexOf gives -1 for a port no longer listed, and max turns that into 0, the first port.
    portList_->setCurrentIndex(std::max<int>(0, static_cast<int>(ports.indexOf(current))));
}

void GeneralPage::ShowComLink(bool open)
{
    comButton_->setText(open ? kDisconnect : kConnect);
    comLamp_->SetLit(open);
    // The port can be picked only while the COM link is closed and COM mode is chosen.
    portList_->setEnabled(!open && comMode_->isChecked());
}

void GeneralPage::ShowTcpLink(bool open)
{
    tcpButton_->setText(open ? kDisconnect : kConnect);
    tcpLamp_->SetLit(open);
}

void GeneralPage::ShowTcpConnectPending(bool pending)
{
    // A press during a connect is not taken for ignored: the page shows the
    // wait, and the TCP button still cancels it.
    if (pending)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
    // Only the status button is disabled during a connect; the TCP button stays enabled.
    statusButton_->setEnabled(!pending);
}

void GeneralPage::ShowMatrixListed(const QString& ip, bool current)
{
    // The IP is listed in any case, but becomes the selection only when current is set.
    const int index = ListMatrix(ip);
    if (current)
        ipList_->setCurrentIndex(index);
}

void GeneralPage::ShowMode(Transport transport)
{
    const bool serial = transport == Transport::Serial;
    for (QWidget* control : std::initializer_list<QWidget*>{comGroup_, portLabel_, comButton_})
        control->setEnabled(serial);
    // Switching to COM mode keeps the port list locked while the COM link is open.
    portList_->setEnabled(serial && !engine_.ComLinkOpen());
    for (QWidget* control : std::initializer_list<QWidget*>{tcpGroup_, ipList_, tcpButton_,
                                                            ipLabel_, searchButton_, configButton_})
        control->setEnabled(!serial);
}
