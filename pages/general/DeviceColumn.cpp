/*
 * Builds and wires the General page's device status column and its factory-reset and beep row.
 * Every widget is placed in dialog units worked out from the page font, so the layout scales with
 * the font. One status label is made for each input and each output up to kMostPorts, stored
 * through LineOf. UseKnownSize later hides the labels beyond the reached matrix's size. Engine
 * signals set each label's colour and text and the beep mark, and a factory reset goes through a
 * confirming question before the engine starts it.
 */
#include "GeneralPage.h"

#include "DialogUnits.h"
#include "StoreKey.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {
const QColor kPanelBlue(30, 144, 225);
const QColor kConnectedGreen(0, 255, 0);
const QColor kDisconnectedRed(255, 0, 0);

// The palette arrives by value and comes back with the blue background and the given text colour;
// the widget's own palette is not touched until setPalette.
QPalette PanelColors(QPalette colors, const QColor& text)
{
    colors.setColor(QPalette::Window, kPanelBlue);
    colors.setColor(QPalette::WindowText, text);
    return colors;
}
} // namespace

// The right column (device status) and the bottom row (device settings), at
// their dialog-unit positions.
void GeneralPage::BuildDeviceColumn()
{
    const DialogUnits du(font());
    auto place = [&](QWidget* widget, int x, int y, int w, int h) {
        // du.Rect turns dialog units into pixels for the page font.
        widget->setGeometry(du.Rect(x, y, w, h));
        return widget;
    };

    auto* statusGroup = new QGroupBox(QStringLiteral("Device Information"), this);
    place(statusGroup, 156, 7, 172, 192);
    auto* panel = new QLabel(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAutoFillBackground(true);
    panel->setPalette(PanelColors(panel->palette(), Qt::white));
    place(panel, 159, 20, 166, 139);
    // Rows beyond the fourth are shown for a bigger matrix only.
    for (const bool input : {true, false}) {
        // LineOf puts inputs at indexes 0 to kMostPorts-1 and outputs after them, so output 2
        // lands at kMostPorts+1.
        for (int port = 1; port <= DeviceEngine::kMostPorts; ++port) {
            auto* label = new QLabel(this);
            label->setAutoFillBackground(true);
            label->setPalette(PanelColors(label->palette(), kDisconnectedRed));
            // Rows are 16 units apart from y 23, so port 4 sits at 71. Inputs take the left half
            // (x 162, width 73) and outputs the right (x 243, width 81).
            place(label, input ? 162 : 243, 23 + 16 * (port - 1), input ? 73 : 81, 8);
            // Until UseKnownSize learns the size, a 4x4 matrix is assumed.
            label->setVisible(port <= 4);
            statusLines_[LineOf(input, port)] = label;
        }
    }
    statusButton_ = new QPushButton(QStringLiteral("Status"), this);
    place(statusButton_, 176, 162, 39, 14);
    clearButton_ = new QPushButton(QStringLiteral("Clear"), this);
    place(clearButton_, 251, 162, 39, 14);

    auto* resetGroup = new QGroupBox(QStringLiteral("Reset to the factory settings"), this);
    place(resetGroup, 7, 206, 147, 32);
    resetButton_ = new QPushButton(QStringLiteral("Factory Reset"), this);
    place(resetButton_, 15, 220, 52, 14);
    auto* beepGroup = new QGroupBox(QStringLiteral("Disable/Enable Beep"), this);
    place(beepGroup, 156, 206, 172, 32);
    beepBox_ = new QCheckBox(QStringLiteral("Enable Beep "), this);
    place(beepBox_, 163, 220, 60, 10);

    // The frames and the panel go to the bottom of the stacking order, so they never cover the
    // labels and buttons placed over them.
    for (QWidget* back : std::initializer_list<QWidget*>{panel, statusGroup, resetGroup, beepGroup})
        back->lower();
}

void GeneralPage::ConnectDeviceColumn()
{
    connect(statusButton_, &QPushButton::clicked, this, [this] {
        // The address is trimmed, so stray spaces typed into the box do not reach the engine.
        engine_.StartStatusSequence(portList_->currentText(), ipList_->currentText().trimmed(),
                                    kStatusStartDelayMs);
    });
    connect(clearButton_, &QPushButton::clicked, &engine_, &DeviceEngine::ClearStatusLines);
    connect(resetButton_, &QPushButton::clicked, this, &GeneralPage::AskFactoryReset);
    connect(beepBox_, &QCheckBox::clicked, this, [this](bool checked) {
        // The click toggled the mark; only the matrix's answer may.
        beepBox_->setChecked(!checked);
        engine_.ToggleBeep();
    });
    connect(&engine_, &DeviceEngine::portStateShown, this, &GeneralPage::ShowPortLine);
    connect(&engine_, &DeviceEngine::beepShown, beepBox_, &QCheckBox::setChecked);
}

// Routing, EDID and settings are gone after one click otherwise.
void GeneralPage::AskFactoryReset()
{
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Factory Reset"),
                                QStringLiteral("Reset the matrix to its factory settings? "
                                               "Routing, EDID and settings are lost."),
                                QMessageBox::NoButton, this);
    // The box deletes itself when closed, and the QPointer in resetQuestion_ then reads null.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("factoryResetQuestion"));
    QPushButton* reset = box->addButton(QStringLiteral("Reset"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    // Cancel is both default and escape, so neither Enter nor Esc can start a reset.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // Only the Reset button starts the reset; closing the box any other way sends nothing.
    connect(reset, &QPushButton::clicked, &engine_, &DeviceEngine::StartFactoryReset);
    resetQuestion_ = box;
    // open() shows the box window-modal and returns at once, so the answer arrives through the
    // connection above.
    box->open();
}

void GeneralPage::ShowPortLine(bool input, int port, std::optional<bool> connected)
{
    QLabel& label = StatusLine(input, port);
    // An empty state clears the text but keeps the last colour.
    if (!connected) {
        label.clear();
        return;
    }
    label.setPalette(PanelColors(label.palette(), *connected ? kConnectedGreen : kDisconnectedRed));
    label.setText(DeviceEngine::PortLineText(input, port, *connected));
}

void GeneralPage::UseKnownSize()
{
    // For a matrix with 8 inputs and 4 outputs, input rows 1 to 8 and output rows 1 to 4 are
    // shown.
    const MatrixSize size = KnownSizeOf(engine_.State());
    engine_.UsePortCounts(size.inputs, size.outputs);
    for (int port = 1; port <= DeviceEngine::kMostPorts; ++port) {
        StatusLine(true, port).setVisible(port <= size.inputs);
        StatusLine(false, port).setVisible(port <= size.outputs);
    }
}

void GeneralPage::showEvent(QShowEvent* event)
{
    // The base handler runs first, then the size is read again.
    LinkPage::showEvent(event);
    // Another page or program may have read the matrix's size since.
    UseKnownSize();
}
