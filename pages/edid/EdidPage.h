/*
 * Declares the EDID page, which owns its EdidEngine by value and exposes each control by
 * reference, including an input's status label by its 1-based number. Activation starts the status
 * read. Showing the EDID tab tells the engine to stop taking replies.
 */
#pragma once

#include "EdidEngine.h"
#include "EdidStatusReader.h"
#include "LinkPage.h"

#include <array>

class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// Second page: which EDID each input presents, and what each presents now.
class EdidPage : public LinkPage {
    Q_OBJECT
public:
    explicit EdidPage(EngineContext context, QWidget* parent = nullptr);

    EdidEngine& Engine() override { return engine_; }
    void ActivatePage() override { engine_.ReadStatus(); }
    void OnPageShown(PageId page) override
    {
        if (page == PageId::Edid)
            engine_.StopTakingReplies();
    }

    // The accessors dereference the pointers Build filled in, so they are valid only once
    // construction has finished.
    QComboBox& PresetList() const { return *presets_; }
    QComboBox& SetInputList() const { return *setInputs_; }
    QPushButton& SetButton() const { return *setButton_; }
    QComboBox& CopyOutputList() const { return *copyOutputs_; }
    QComboBox& CopyInputList() const { return *copyInputs_; }
    QPushButton& CopyButton() const { return *copyButton_; }
    QToolButton& OpenButton() const { return *openButton_; }
    QLineEdit& PathField() const { return *path_; }
    QLabel& FileDescription() const { return *fileDescription_; }
    QComboBox& DownloadInputList() const { return *downloadInputs_; }
    QPushButton& DownloadButton() const { return *downloadButton_; }
    // input counts from 1 and must lie in 1..kInputs.
    QLabel& InputStatus(int input) const { return *statusRows_[std::size_t(input - 1)].second; }
    // The lists and rows cover the inputs and outputs of the matrix reached now.
    void UseKnownSize();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Build();
    void Connect();
    void ChooseFile();
    void ShowFile(const QString& path, const QString& description);

    // Held by value, so the engine lives exactly as long as the page.
    EdidEngine engine_;
    QComboBox* presets_ = nullptr;
    QComboBox* setInputs_ = nullptr;
    QPushButton* setButton_ = nullptr;
    QComboBox* copyOutputs_ = nullptr;
    QComboBox* copyInputs_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QToolButton* openButton_ = nullptr;
    QLineEdit* path_ = nullptr;
    QLabel* fileDescription_ = nullptr;
    QComboBox* downloadInputs_ = nullptr;
    QPushButton* downloadButton_ = nullptr;
    // The box framing the status rows; UseKnownSize resizes it.
    QGroupBox* inputList_ = nullptr;
    // Each input's caption and what it presents.
    std::array<std::pair<QLabel*, QLabel*>, EdidStatusReader::kInputs> statusRows_{};
    // Created on first use by ChooseFile and kept as a child of the page.
    QFileDialog* fileDialog_ = nullptr;
};
