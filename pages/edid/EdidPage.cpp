/*
 * Builds the EDID page's controls at fixed dialog-unit positions and wires each list and button to
 * the EdidEngine, which keeps the chosen indices in its EdidState. The page only mirrors that
 * state. List changes go to engine_.Choose and buttons to the engine's operations. The engine's
 * fileAccepted and statusShown signals come back to update the path field and the per-input status
 * rows. On every show, UseKnownSize resizes the lists and the status box to the matrix size
 * recorded for the current link.
 */
#include "EdidPage.h"

#include "DialogUnits.h"
#include "StoreKey.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>

namespace {
QStringList InputItems(int inputs)
{
    QStringList items;
    for (int input = 1; input <= inputs; ++input)
        items << QStringLiteral("IN%1").arg(input);
    return items << QStringLiteral("All Inputs");
}

QStringList OutputItems(int outputs)
{
    QStringList items;
    // Outputs are lettered from A, so output 3 gives HDMI OUT C.
    for (int output = 1; output <= outputs; ++output)
        items << QStringLiteral("HDMI OUT %1").arg(QChar('A' + output - 1));
    return items;
}

// A choice of an input, or of all, kept when the list grows or shrinks; an
// input that is gone becomes the first, never all of them.
int KeptTarget(int index, int oldInputs, int newInputs)
{
    // E.g. growing from 4 to 8 inputs, index 4 (All) becomes 8 and index 2 stays 2; shrinking from
    // 8 to 4, index 6 becomes 0.
    if (index == oldInputs)
        return newInputs;
    return index < newInputs ? index : 0;
}
} // namespace

EdidPage::EdidPage(EngineContext context, QWidget* parent) : LinkPage(parent), engine_(context)
{
    LockTabsWith(engine_);
    setFont(PageFont(font()));
    Build();
    Connect();
    // Shows the file the engine already holds, since fileAccepted reports only later choices.
    ShowFile(engine_.Edid().edidPath, engine_.FileDescription());
}

void EdidPage::Build()
{
    const DialogUnits du(font());
    auto place = [&](QWidget* widget, int x, int y, int w, int h) {
        widget->setGeometry(du.Rect(x, y, w, h));
    };
    auto label = [&](const QString& text, int x, int y, int w) {
        place(new QLabel(text, this), x, y, w, 8);
    };
    auto list = [&](const QStringList& items, int selected, int x, int y, int w) {
        auto* combo = new QComboBox(this);
        combo->addItems(items);
        combo->setCurrentIndex(selected);
        place(combo, x, y, w, 12);
        return combo;
    };
    const EdidState& state = engine_.Edid();

    auto* manual = new QGroupBox(QStringLiteral("Manual Mode"), this);
    place(manual, 9, 26, 274, 87);
    label(QStringLiteral("Set EDID Mode"), 16, 42, 54);
    // Each list starts at the index held in the engine's state before Connect runs, so setting it
    // here sends nothing back to the engine.
    presets_ = list(EdidEngine::PresetNames(), state.presetIndex, 72, 40, 108);
    setInputs_ = list(InputItems(state.inputCount), state.setInput, 184, 40, 52);
    setButton_ = new QPushButton(QStringLiteral("Set"), this);
    place(setButton_, 240, 39, 36, 14);

    label(QStringLiteral("Copy EDID From"), 16, 62, 54);
    // The copy-output list starts with four outputs; UseKnownSize refills it to the known matrix
    // size.
    copyOutputs_ = list(OutputItems(4), state.copyOutput, 72, 60, 108);
    copyInputs_ = list(InputItems(state.inputCount), state.copyInput, 184, 60, 52);
    copyButton_ = new QPushButton(QStringLiteral("Set"), this);
    place(copyButton_, 240, 59, 36, 14);

    label(QStringLiteral("Open EDID "), 16, 82, 40);
    openButton_ = new QToolButton(this);
    openButton_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    openButton_->setToolTip(QStringLiteral("Open"));
    place(openButton_, 58, 80, 14, 12);
    path_ = new QLineEdit(this);
    path_->setReadOnly(true);
    place(path_, 74, 80, 94, 12);
    label(QStringLiteral("to"), 172, 82, 10);
    downloadInputs_ = list(InputItems(state.inputCount), state.downloadInput, 184, 80, 52);
    downloadButton_ = new QPushButton(QStringLiteral("Set"), this);
    place(downloadButton_, 240, 79, 36, 14);
    fileDescription_ = new QLabel(this);
    place(fileDescription_, 16, 97, 262, 10);

    // What each input presents, kept current by the status chain; the rows
    // of inputs 5..8 are shown for a bigger matrix only.
    inputList_ = new QGroupBox(QStringLiteral("Input EDID List"), this);
    place(inputList_, 9, 120, 274, 50);
    for (int input = 1; input <= EdidStatusReader::kInputs; ++input) {
        // Rows go two to a column: IN1 and IN2 at x 16, IN3 and IN4 at x 148, with y 134 and 150.
        // Inputs 5..8 repeat this 32 units lower.
        const int column = (input - 1) % 4;
        const int x = column < 2 ? 16 : 148;
        const int y = 134 + 16 * (column % 2) + (input > 4 ? 32 : 0);
        auto* caption = new QLabel(QStringLiteral("IN%1:").arg(input), this);
        place(caption, x, y, 16, 8);
        auto* status = new QLabel(this);
        place(status, x + 18, y, 112, 8);
        caption->setVisible(input <= 4);
        status->setVisible(input <= 4);
        statusRows_[std::size_t(input - 1)] = {caption, status};
    }
    // The group boxes go beneath their sibling controls so their frames never cover them.
    manual->lower();
    inputList_->lower();
}

void EdidPage::Connect()
{
    const std::pair<QComboBox*, EdidChoice> lists[] = {
        {presets_, EdidChoice::Preset},
        {setInputs_, EdidChoice::SetTarget},
        {copyOutputs_, EdidChoice::CopyOutput},
        {copyInputs_, EdidChoice::CopyTarget},
        {downloadInputs_, EdidChoice::DownloadTarget},
    };
    for (const auto& [list, choice] : lists) {
        connect(list, &QComboBox::currentIndexChanged, &engine_,
                [this, choice](int index) { engine_.Choose(choice, index); });
    }
    connect(setButton_, &QPushButton::clicked, &engine_, &EdidEngine::SetEdidMode);
    connect(copyButton_, &QPushButton::clicked, &engine_, &EdidEngine::CopyEdid);
    connect(downloadButton_, &QPushButton::clicked, &engine_, &EdidEngine::DownloadEdid);
    connect(openButton_, &QToolButton::clicked, this, &EdidPage::ChooseFile);
    connect(&engine_, &EdidEngine::fileAccepted, this, &EdidPage::ShowFile);
    connect(&engine_, &EdidEngine::statusShown, this, [this](int input, const QString& text) {
        // A status for an input beyond the rows is ignored.
        if (input <= int(statusRows_.size()))
            statusRows_[std::size_t(input - 1)].second->setText(text);
    });
}

void EdidPage::UseKnownSize()
{
    const MatrixSize size = KnownSizeOf(engine_.State());
    const int oldInputs = engine_.Edid().inputCount;
    // Nothing changes while the known size matches what the lists show; the output count is read
    // from the list itself.
    if (size.inputs == oldInputs && size.outputs == copyOutputs_->count())
        return;
    engine_.UseInputCount(size.inputs);
    // The count is read back as the engine stored it rather than taken from size.inputs.
    const int inputs = engine_.Edid().inputCount;
    const EdidState& state = engine_.Edid();
    const auto refill = [this](QComboBox* list, const QStringList& items, int index,
                               EdidChoice choice) {
        {
            // While the list is rebuilt, signals are blocked so the clear and refill report no
            // passing indices to the engine. The kept index is sent once afterwards.
            const QSignalBlocker quiet(list);
            list->clear();
            list->addItems(items);
            list->setCurrentIndex(index);
        }
        engine_.Choose(choice, index);
    };
    refill(setInputs_, InputItems(inputs), KeptTarget(state.setInput, oldInputs, inputs),
           EdidChoice::SetTarget);
    refill(copyInputs_, InputItems(inputs), KeptTarget(state.copyInput, oldInputs, inputs),
           EdidChoice::CopyTarget);
    refill(downloadInputs_, InputItems(inputs), KeptTarget(state.downloadInput, oldInputs, inputs),
           EdidChoice::DownloadTarget);
    refill(copyOutputs_, OutputItems(size.outputs),
           state.copyOutput < size.outputs ? state.copyOutput : 0, EdidChoice::CopyOutput);
    for (int input = 1; input <= int(statusRows_.size()); ++input) {
        statusRows_[std::size_t(input - 1)].first->setVisible(input <= inputs);
        statusRows_[std::size_t(input - 1)].second->setVisible(input <= inputs);
    }
    const DialogUnits du(font());
    // The status box grows by 32 units, one more pair of rows, for more than four inputs.
    inputList_->setGeometry(du.Rect(9, 120, 274, inputs > 4 ? 82 : 50));
}

void EdidPage::showEvent(QShowEvent* event)
{
    LinkPage::showEvent(event);
    // Another page or program may have read the matrix's size since.
    UseKnownSize();
}

void EdidPage::ChooseFile()
{
    if (!fileDialog_) {
        // The dialog is built once and reused. open() shows it without blocking, and the chosen
        // file goes straight to the engine.
        fileDialog_ = new QFileDialog(this, QStringLiteral("Open EDID"));
        fileDialog_->setFileMode(QFileDialog::ExistingFile);
        // EDID files end in .bin, whatever case a Windows tool wrote it in.
        fileDialog_->setNameFilter(QStringLiteral("Binary file (*.[bB][iI][nN])"));
        connect(fileDialog_, &QFileDialog::fileSelected, &engine_, &EdidEngine::OpenEdidFile);
    }
    fileDialog_->open();
}

void EdidPage::ShowFile(const QString& path, const QString& description)
{
    path_->setText(path);
    path_->setToolTip(description);
    fileDescription_->setText(description);
}
