#include "EdidPage.h"

#include "DialogUnits.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace {
QStringList InputItems()
{
    return {"IN1", "IN2", "IN3", "IN4", "All Inputs"};
}
} // namespace

EdidPage::EdidPage(EngineContext context, QWidget* parent) : LinkPage(parent), engine_(context)
{
    setFont(PageFont(font()));
    Build();
    Connect();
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
    presets_ = list(EdidEngine::PresetNames(), state.presetIndex, 72, 40, 108);
    setInputs_ = list(InputItems(), state.setInput, 184, 40, 52);
    setButton_ = new QPushButton(QStringLiteral("Set"), this);
    place(setButton_, 240, 39, 36, 14);

    label(QStringLiteral("Copy EDID From"), 16, 62, 54);
    copyOutputs_ = list({"HDMI OUT A", "HDMI OUT B", "HDMI OUT C", "HDMI OUT D"}, state.copyOutput,
                        72, 60, 108);
    copyInputs_ = list(InputItems(), state.copyInput, 184, 60, 52);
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
    downloadInputs_ = list(InputItems(), state.downloadInput, 184, 80, 52);
    downloadButton_ = new QPushButton(QStringLiteral("Set"), this);
    place(downloadButton_, 240, 79, 36, 14);
    fileDescription_ = new QLabel(this);
    place(fileDescription_, 16, 97, 262, 10);

    // What each input presents, kept current by the status chain.
    auto* inputList = new QGroupBox(QStringLiteral("Input EDID List"), this);
    place(inputList, 9, 120, 274, 50);
    for (int input = 1; input <= 4; ++input) {
        const int x = input <= 2 ? 16 : 148;
        const int y = input % 2 == 1 ? 134 : 150;
        label(QStringLiteral("IN%1:").arg(input), x, y, 16);
        auto* status = new QLabel(this);
        place(status, x + 18, y, 112, 8);
        statusLabels_[std::size_t(input - 1)] = status;
    }
    manual->lower();
    inputList->lower();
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
        if (input <= int(statusLabels_.size()))
            statusLabels_[std::size_t(input - 1)]->setText(text);
    });
}

void EdidPage::ChooseFile()
{
    if (!fileDialog_) {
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
