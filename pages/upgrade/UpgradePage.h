/*
 * Declares the fourth page, which owns its FirmwareEngine by value and hands out its widgets
 * through reference accessors. Those accessors dereference pointers that Build sets, so they are
 * valid once the constructor has run.
 */
#pragma once

#include "FirmwareEngine.h"
#include "LinkPage.h"

class QFileDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

// Fourth page: device information and the firmware upgrade.
class UpgradePage : public LinkPage {
    Q_OBJECT
public:
    explicit UpgradePage(EngineContext context, QWidget* parent = nullptr);

    FirmwareEngine& Engine() override { return engine_; }
    // Activating the page asks the engine to read the device information.
    void ActivatePage() override { engine_.ReadDeviceInfo(); }
    // Tab changes are refused while the engine reports an upgrade in progress.
    bool AllowsTabChange() const override { return !engine_.Upgrading(); }
    // Runs for every page shown: upgrade mode is left only when this page appears, but replies
    // stop being taken on any page change.
    void OnPageShown(PageId page) override
    {
        if (page == PageId::Upgrade)
            engine_.LeaveUpgradeMode();
        engine_.StopTakingReplies();
    }

    QLineEdit& PathField() const { return *path_; }
    QToolButton& OpenButton() const { return *openButton_; }
    QProgressBar& Progress() const { return *progress_; }
    QPushButton& UpgradeButton() const { return *upgradeButton_; }
    QPlainTextEdit& Messages() const { return *messages_; }
    QPushButton& ClearButton() const { return *clearButton_; }
    QLabel& DeviceDescription() const { return *device_; }

private:
    void Build();
    void Connect();
    void ChooseFile();
    void ShowRefusal(const QString& text);

    FirmwareEngine engine_;
    QLineEdit* path_ = nullptr;
    QToolButton* openButton_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* upgradeButton_ = nullptr;
    QPlainTextEdit* messages_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QLabel* device_ = nullptr;
    // Null until the first Open click; after that it is owned by this page as its Qt parent.
    QFileDialog* fileDialog_ = nullptr;
};
