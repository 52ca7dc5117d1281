/*
 * Builds the FW Upgrade page's widgets at fixed positions and wires them to the FirmwareEngine it
 * owns. The buttons drive the engine: open a file, start the upgrade, clear the log. The engine's
 * signals flow back into the path field, device label, progress bar, upgrade button and message
 * log. The file dialog is made on the first open and reused after that. Refusals appear in a
 * warning box that does not block and deletes itself.
 */
#include "UpgradePage.h"

#include "DialogUnits.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

UpgradePage::UpgradePage(EngineContext context, QWidget* parent)
    : LinkPage(parent), engine_(context)
{
    LockTabsWith(engine_);
    setFont(PageFont(font()));
    Build();
    Connect();
}

void UpgradePage::Build()
{
    // Positions are in dialog units of the page font, so the layout scales with it; the
    // constructor sets the page font before calling Build for this reason.
    const DialogUnits du(font());
    auto place = [&](QWidget* widget, int x, int y, int w, int h) {
        widget->setGeometry(du.Rect(x, y, w, h));
    };
    auto* upgradeGroup = new QGroupBox(QStringLiteral("FW Upgrade"), this);
    place(upgradeGroup, 9, 10, 310, 78);
    place(new QLabel(QStringLiteral("Open FW File"), this), 18, 28, 50, 8);
    // The field starts with whatever image path the engine already holds, so a file loaded earlier
    // still shows.
    path_ = new QLineEdit(engine_.Firmware().imagePath, this);
    path_->setReadOnly(true);
    place(path_, 70, 26, 200, 12);
    openButton_ = new QToolButton(this);
    openButton_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    openButton_->setToolTip(QStringLiteral("Open"));
    place(openButton_, 274, 26, 14, 12);
    progress_ = new QProgressBar(this);
    // A 0..1 range at value 0 shows an empty bar until the engine reports the real range.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    place(progress_, 18, 46, 252, 12);
    upgradeButton_ = new QPushButton(QStringLiteral("Upgrade"), this);
    place(upgradeButton_, 274, 45, 40, 14);
    device_ = new QLabel(this);
    place(device_, 18, 66, 296, 10);

    auto* messagesGroup = new QGroupBox(QStringLiteral("Messages"), this);
    place(messagesGroup, 9, 94, 310, 142);
    messages_ = new QPlainTextEdit(this);
    place(messages_, 16, 106, 296, 106);
    clearButton_ = new QPushButton(QStringLiteral("Clear"), this);
    place(clearButton_, 272, 216, 40, 14);
    // The group boxes are siblings of the widgets drawn inside them, not their parents; lowering
    // them keeps their frames beneath those widgets.
    upgradeGroup->lower();
    messagesGroup->lower();
}

void UpgradePage::Connect()
{
    connect(openButton_, &QToolButton::clicked, this, &UpgradePage::ChooseFile);
    connect(upgradeButton_, &QPushButton::clicked, &engine_, &FirmwareEngine::StartUpgrade);
    connect(clearButton_, &QPushButton::clicked, messages_, &QPlainTextEdit::clear);
    connect(&engine_, &FirmwareEngine::imageLoaded, path_, &QLineEdit::setText);
    connect(&engine_, &FirmwareEngine::deviceDescribed, device_, &QLabel::setText);
    connect(&engine_, &FirmwareEngine::deviceSizeRead, this, [this](int inputs, int outputs) {
        // The Matrix page is laid out for four inputs and four outputs.
        if (inputs > 4 || outputs > 4)
            messages_->textCursor().insertText(
                QStringLiteral("This matrix is %1x%2; the Matrix page shows inputs 1-4 and "
                               "outputs A-D. matrixctl reaches every port.\n")
                    .arg(inputs)
                    .arg(outputs));
    });
    connect(&engine_, &FirmwareEngine::progressRangeChanged, this, [this](int maximum) {
        // A maximum below 1 is raised to 1 so the bar never gets Qt's 0..0 busy-indicator range; a
        // reported maximum of 0 gives 0..1.
        progress_->setRange(0, std::max(maximum, 1));
        progress_->setValue(0);
    });
    connect(&engine_, &FirmwareEngine::progressChanged, progress_, &QProgressBar::setValue);
    connect(&engine_, &FirmwareEngine::upgradeButtonEnabled, upgradeButton_,
            &QPushButton::setEnabled);
    // Engine messages may end in \r\n; the carriage returns are stripped so the log shows single
    // line breaks.
    connect(&engine_, &FirmwareEngine::messageAdded, this, [this](const QString& text) {
        // At the caret, which stays at the end unless the operator moved it.
        messages_->textCursor().insertText(QString(text).remove(QLatin1Char('\r')));
    });
    connect(&engine_, &FirmwareEngine::refusalNoticed, this, &UpgradePage::ShowRefusal);
}

void UpgradePage::ChooseFile()
{
    // The dialog is created and connected only once; later clicks reopen the same dialog, so
    // fileSelected never gets a second connection to LoadFirmwareFile.
    if (!fileDialog_) {
        fileDialog_ = new QFileDialog(this, QStringLiteral("Open FW File"));
        fileDialog_->setFileMode(QFileDialog::ExistingFile);
        // The bracketed letter sets match .fw and .bin in any mix of upper and lower case.
        fileDialog_->setNameFilter(QStringLiteral("Firmware (*.[fF][wW] *.[bB][iI][nN])"));
        connect(fileDialog_, &QFileDialog::fileSelected, &engine_,
                &FirmwareEngine::LoadFirmwareFile);
    }
    // open() is window-modal and returns at once; the chosen path arrives later through
    // fileSelected.
    fileDialog_->open();
}

void UpgradePage::ShowRefusal(const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("FW Upgrade"), text,
                                QMessageBox::Ok, this);
    // WA_DeleteOnClose frees each refusal box when it closes, and open() does not block, so
    // several refusals can each raise their own box.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
