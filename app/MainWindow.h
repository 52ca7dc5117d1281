#pragma once

#include "KeySwallower.h"
#include "LinkPage.h"
#include "ShellPopups.h"
#include "TimerHost.h"

#include <QWidget>

#include <array>
#include <memory>
#include <vector>

class AboutBox;
class TrafficConsole;
class EdidPage;
class GeneralPage;
class MatrixPage;
class UpgradePage;
class QLabel;
class QPushButton;
class SkinButton;
class TabLabel;

// What the network configuration reports to the main window.
enum class NetConfigResult {
    // The matrix accepted the new configuration.
    Configured,
    // The search after the configuration found the matrix.
    MatrixFound,
};

// The one top-level window: title strip, four tabs hosting the pages, the
// popups, and the targets of the notifications posted by pages and dialogs.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kActivationMs = 150;
    static constexpr int kSearchAfterConfigMs = 2000;
    static constexpr int kSearchStartMs = 500;
    static constexpr int kSearchGiveUpMs = 5000;
    static constexpr int kConfigCloseMs = 500;

    MainWindow(Link& link, PopupState& popupState, TimerHostFactory& timers,
               const ProgramSettings& settings, QWidget* parent = nullptr);
    ~MainWindow() override;

    // A press on a tab label: refused while a page holds the operator (a
    // routing transaction or a firmware upgrade is running).
    void SelectTab(PageId page);
    // The tab buttons' action: show the page and activate it 150 ms later.
    void ShowPage(PageId page);

    // Notifications from the pages and the network, queued behind the
    // handler that sends them.
    void OnTabLock(bool locked);
    void OpenConfigProgress();
    void OnNetConfigResult(NetConfigResult result);

    PageId SelectedTab() const { return selected_; }
    // A page other than General is built when it is first asked for.
    LinkPage& Page(PageId page);
    GeneralPage& General() const { return *general_; }
    EdidPage& Edid();
    MatrixPage& Matrix();
    UpgradePage& Upgrade();
    TabLabel& Tab(PageId page) const;
    QPushButton& TabButton(PageId page) const;
    QLabel& TitleStrip() const { return *title_; }
    SkinButton& CloseButton() const { return *closeButton_; }
    SkinButton& MinimizeButton() const { return *minimizeButton_; }
    ShellPopups& Popups() { return *popups_; }
    // The last reason given for a failure, shown in the tab strip.
    QString ReasonShown() const;
    AboutBox& About();
    void ShowAboutBox();
    // The traffic console (Ctrl+T), made when first opened.
    TrafficConsole& Traffic();
    void OpenTraffic();
    // Program and Qt versions, the link, the matrix, the last messages and
    // the last 500 records, as one text.
    QString SupportReport();
    bool SaveSupportReport(const QString& path, QString& problem);

signals:
    // The configuring dialog's search after a new configuration.
    void searchMatrixRequested();

protected:
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowReason(const QString& reason);
    void BuildChrome();
    void BuildGeneralPage();
    LinkPage* BuildPage(PageId page);
    // The pages built so far, in tab order.
    std::vector<LinkPage*> BuiltPages() const;
    void StoreClientRect();
    void ShowTitleMenu(const QPoint& at);

    Link& link_;
    KeySwallower keySwallower_;
    std::unique_ptr<ShellPopups> popups_;
    EngineContext context_;
    std::unique_ptr<TimerHost> timers_;
    // Activates the page shown last; showing another page restarts it.
    Timer activation_;
    PageId activationTarget_ = PageId::General;
    Timer searchAfterConfig_;
    Timer searchStart_;
    Timer searchGiveUp_;
    Timer configClose_;
    PageId selected_ = PageId::General;
    std::array<LinkPage*, 4> pages_{};
    GeneralPage* general_ = nullptr;
    std::array<TabLabel*, 4> tabs_{};
    std::array<QPushButton*, 4> tabButtons_{};
    QLabel* title_ = nullptr;
    QLabel* logo_ = nullptr;
    QLabel* tabStrip_ = nullptr;
    SkinButton* closeButton_ = nullptr;
    SkinButton* minimizeButton_ = nullptr;
    QWidget* border_ = nullptr;
    AboutBox* about_ = nullptr;
    TrafficConsole* traffic_ = nullptr;
};
