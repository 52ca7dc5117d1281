/*
 * Builds the frameless top-level window by hand: a title strip with logo, minimize and close
 * buttons, four tab labels each with a hidden button, a failure-reason strip, and the pages below
 * them. General is built at once, and the other pages on first request through Page. A tab press
 * asks every built page whether it allows the change. ShowPage then makes one page visible, points
 * the link at its engine and activates it 150 ms later. The network configuration runs as a chain
 * of timers: acceptance, 2 s later the searching text, 0.5 s later the search, and a 5 s give-up
 * that closes the dialog 0.5 s after its failure text. Moves and resizes keep the popups' shared
 * client rectangle current.
 */
#include "MainWindow.h"

#include "AboutBox.h"
#include "DialogUnits.h"
#include "EdidPage.h"
#include "FailureReasons.h"
#include "GeneralPage.h"
#include "MatrixPage.h"
#include "NoticeTexts.h"
#include "PaintedIcons.h"
#include "RoundedMask.h"
#include "SkinButton.h"
#include "SkinColors.h"
#include "SupportReport.h"
#include "TabLabel.h"
#include "Trace.h"
#include "TrafficConsole.h"
#include "UpgradePage.h"
#include "UserTexts.h"
#include "WholeFile.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

namespace {

// Template size in dialog units; BuildChrome converts it with the window font and uses it only as
// a lower bound on the window size.
constexpr int kTemplateWidthDu = 580;
constexpr int kTemplateHeightDu = 275;
constexpr int kTitleHeight = 24;
constexpr QSize kSkinButtonSize{30, kTitleHeight};
constexpr int kTabTop = kTitleHeight + 2;
constexpr QSize kTabSize{82, 20};
// The tab labels sit slightly apart; the gaps between them drag the window.
constexpr std::array<int, 4> kTabShift{1, 2, 7, 8};
// Pages start one pixel below the tab row: 24 + 2 + 20 + 1 = 47.
constexpr int kPageTop = kTabTop + kTabSize.height() + 1;

// Subtracts one to reach a slot of the four-element arrays, so PageId values are expected to run
// from 1 to 4.
std::size_t IndexOf(PageId page)
{
    return static_cast<std::size_t>(page) - 1;
}

// Left-to-right order of the tab labels, and the order in which BuildChrome pairs them with their
// names.
constexpr std::array<PageId, 4> kTabOrder{PageId::General, PageId::Edid, PageId::Matrix,
                                          PageId::Upgrade};

QFont TitleFont()
{
    // SimSun where it is installed, else the default font. Only a family that
    // is there is asked for: a missing one would be substituted by a serif
    // face, loaded for the title alone.
    QFont font = QApplication::font();
    const QString simSun = QStringLiteral("SimSun");
    if (QFontDatabase::hasFamily(simSun))
        font.setFamily(simSun);
    // A pixel size, so the title keeps 15 pixels whatever point size the application font has.
    font.setPixelSize(15);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

// Members initialise in declaration order, and the list relies on it: context_ needs *popups_, and
// every Timer needs the *timers_ made just before them.
MainWindow::MainWindow(Link& link, PopupState& popupState, TimerHostFactory& timers,
                       const ProgramSettings& settings, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), link_(link),
      popups_(std::make_unique<ShellPopups>(popupState, timers, this)),
      context_(EngineContext{link, *popups_, timers, settings}), timers_(timers.CreateTimerHost()),
      activation_(*timers_, [this] { Page(activationTarget_).ActivatePage(); }),
      searchAfterConfig_(*timers_,
                         [this] {
                             // Second step of the chain OnNetConfigResult starts on acceptance:
                             // the dialog switches to the searching text, and the search is
                             // requested 500 ms later.
                             popups_->Config().SetFinalText(UserTexts::kSearchingMatrixIp);
                             searchStart_.Start(kSearchStartMs);
                         }),
      searchStart_(*timers_,
                   [this] {
                       // DeviceEngine::SearchMatrix runs through the connection made in
                       // BuildGeneralPage. A matrixFound arriving while searchGiveUp_ runs closes
                       // the dialog in OnNetConfigResult.
                       emit searchMatrixRequested();
                       searchGiveUp_.Start(kSearchGiveUpMs);
                   }),
      searchGiveUp_(*timers_,
                    [this] {
                        // No matrix found within 5 s: the failure text stays for 500 ms, then
                        // configClose_ closes the dialog.
                        popups_->Config().SetFinalText(UserTexts::kSearchMatrixIpFailed);
                        configClose_.Start(kConfigCloseMs);
                    }),
      configClose_(*timers_, [this] { popups_->Config().Close(); })
{
    // The filter sees the events of every window of the application. The destructor removes it
    // before the member keySwallower_ is destroyed.
    qApp->installEventFilter(&keySwallower_);
    setWindowTitle(QStringLiteral("Varnholt"));
    setWindowIcon(PaintedIcons::Application());
    QPalette colors = palette();
    colors.setColor(QPalette::Window, SkinColors::kSelectedTab);
    setPalette(colors);
    setAutoFillBackground(true);

    // BuildChrome must come first. It fixes the window size that BuildPage uses for each page's
    // geometry, and it creates tabStrip_, which ShowReason below writes to.
    BuildChrome();
    BuildGeneralPage();
    // Ctrl+T opens the traffic console from any page; nothing of the
    // window's layout changes for it.
    auto* traffic = new QAction(this);
    // WindowShortcut: Ctrl+T acts only while this window is the active one.
    traffic->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    traffic->setShortcutContext(Qt::WindowShortcut);
    connect(traffic, &QAction::triggered, this, &MainWindow::OpenTraffic);
    addAction(traffic);
    // A port named on the command line is listed by the port watch once it
    // appears; until then the operator is told why it is missing.
    for (const QString& path : settings.portPaths) {
        if (!QFileInfo::exists(path))
            ShowReason(FailureReasons::kPortNotPresent.arg(path));
    }
    // Centres the already fixed size on the available area of the window's screen; nothing moves
    // when no screen is known.
    if (QScreen* shown = screen())
        move(shown->availableGeometry().center() - rect().center());

    // The 1-pixel grey border over everything, letting the mouse through.
    auto* border = new QFrame(this);
    border->setObjectName(QStringLiteral("windowBorder"));
    border->setFrameStyle(QFrame::Box | QFrame::Plain);
    QPalette borderColors = border->palette();
    borderColors.setColor(QPalette::WindowText, QColor(128, 128, 128));
    border->setPalette(borderColors);
    border->setAttribute(Qt::WA_TransparentForMouseEvents);
    border->setGeometry(rect());
    // Raised above the General page, which exists by now; pages built later are stacked under it
    // in BuildPage.
    border->raise();
    border_ = border;

    // The mask rectangle reaches one pixel past the right and bottom edges of the window.
    ApplyRoundedMask(*this, QRectF(0, 0, width() + 1, height() + 1), 1.5);
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(&keySwallower_);
}

void MainWindow::BuildChrome()
{
    const DialogUnits du(font());
    // The window holds the whole page, laid out in the page font.
    const QSize page =
        DialogUnits(PageFont(font())).Size(kPageSizeDu.width(), kPageSizeDu.height());
    // The width between the logo and the two 30-pixel buttons: the template width scaled by
    // 600/1160, or more if the page needs it. For example, if du.X(580) is 870, this gives 870 *
    // 600 / 1160 = 450. A 560-pixel page asks for 560 + 2 - 60 = 502, so 502 wins, and the window
    // becomes 562 wide.
    const int cutWidth = std::max(du.X(kTemplateWidthDu) * 600 / 1160,
                                  page.width() + 2 - 2 * kSkinButtonSize.width());
    // Height is the template height, or the page top plus the page plus the bottom border,
    // whichever is larger.
    setFixedSize(cutWidth + 2 * kSkinButtonSize.width(),
                 std::max(du.Y(kTemplateHeightDu), kPageTop + page.height() + 1));

    logo_ = new QLabel(this);
    logo_->setPixmap(PaintedIcons::Logo().pixmap(kTitleHeight - 4, kTitleHeight - 4));
    logo_->setAlignment(Qt::AlignCenter);
    logo_->setAutoFillBackground(true);
    QPalette stripColors = logo_->palette();
    stripColors.setColor(QPalette::Window, SkinColors::kStrip);
    logo_->setPalette(stripColors);
    logo_->setGeometry(1, 1, kTitleHeight, kTitleHeight);

    title_ = new QLabel(QStringLiteral("Varnholt"), this);
    title_->setFont(TitleFont());
    QPalette titleColors = stripColors;
    titleColors.setColor(QPalette::WindowText, SkinColors::kTitleText);
    title_->setPalette(titleColors);
    title_->setAutoFillBackground(true);
    title_->setIndent(6);
    // The title runs from the logo's right edge to one pixel before cutWidth - 1, where the
    // minimize button starts.
    title_->setGeometry(1 + kTitleHeight, 1, cutWidth - 1 - kTitleHeight - 1, kTitleHeight);
    title_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(title_, &QLabel::customContextMenuRequested, this, &MainWindow::ShowTitleMenu);

    minimizeButton_ =
        new SkinButton(PaintedIcons::Minimize(false), PaintedIcons::Minimize(true), this);
    minimizeButton_->setToolTip(QStringLiteral("Minimize"));
    // The close button follows the minimize button directly and ends one pixel short of the right
    // edge, which the border covers.
    minimizeButton_->setGeometry(QRect(QPoint(cutWidth - 1, 1), kSkinButtonSize));
    connect(minimizeButton_, &SkinButton::clicked, this, &QWidget::showMinimized);

    closeButton_ = new SkinButton(PaintedIcons::Close(false), PaintedIcons::Close(true), this);
    closeButton_->setToolTip(QStringLiteral("Close"));
    closeButton_->setGeometry(
        QRect(QPoint(cutWidth - 1 + kSkinButtonSize.width(), 1), kSkinButtonSize));
    closeButton_->SetColors(SkinColors::kStrip, QColor(232, 17, 35), QColor(170, 10, 25));
    connect(closeButton_, &SkinButton::clicked, this, &QWidget::close);

    const std::array<QString, 4> names{QStringLiteral("General"), QStringLiteral("EDID"),
                                       QStringLiteral("Matrix"), QStringLiteral("FW Upgrade")};
    for (std::size_t i = 0; i < kTabOrder.size(); ++i) {
        const PageId page = kTabOrder[i];
        auto* tab = new TabLabel(names[i], i < 3, this);
        // The x positions come to 1, 84, 171 and 254, leaving gaps of 1, 5 and 1 pixels between
        // the 82-pixel labels.
        tab->setGeometry(QRect(
            QPoint(static_cast<int>(i) * kTabSize.width() + kTabShift[i], kTabTop), kTabSize));
        connect(tab, &TabLabel::pressed, this, [this, page] { SelectTab(page); });
        // Slots are filled by IndexOf(page), not by i, so they follow PageId whatever order
        // kTabOrder gives.
        tabs_[IndexOf(page)] = tab;

        // Hidden per-page button whose click calls ShowPage directly, without SelectTab's veto
        // check; OnTabLock enables or disables all four together.
        auto* button = new QPushButton(this);
        button->hide();
        connect(button, &QPushButton::clicked, this, [this, page] { ShowPage(page); });
        tabButtons_[IndexOf(page)] = button;
    }
    // Matches the initial selected_ of General.
    tabs_[IndexOf(PageId::General)]->SetSelected(true);

    // For example, the strip starts at 254 + 100 = 354 and runs to one pixel before the right
    // edge.
    const int stripLeft = tabs_[IndexOf(PageId::Upgrade)]->x() + 100;
    tabStrip_ = new QLabel(this);
    tabStrip_->setAutoFillBackground(true);
    tabStrip_->setPalette(stripColors);
    tabStrip_->setGeometry(stripLeft, kTabTop, width() - 1 - stripLeft, kTabSize.height());
    // The strip's free space carries the reason of the last failure, beside
    // the popup's fixed text.
    tabStrip_->setIndent(6);
    tabStrip_->setObjectName(QStringLiteral("failureReason"));
    // Explanations from the popups pass through ReasonText, which puts an instruction in place of
    // the reason whenever the link is not up.
    popups_->OnExplanation(
        [this](const QString& reason, LinkNeed need) { ShowReason(ReasonText(reason, need)); });
    // The address named depends on the transport: the matrix IP for TCP, the COM port name
    // otherwise.
    connect(&link_, &Link::linkLost, this, [this](Transport transport, const QString& reason) {
        const LinkState& state = link_.State();
        ShowReason(FailureReasons::kLinkLost.arg(
            transport == Transport::Tcp ? state.matrixIp : state.comPortName, reason));
    });
}

// The full text goes to the popups' message record, the tooltip and the accessible name. The label
// shows it elided to the width inside both indents, which is why ReasonShown reads the tooltip.
void MainWindow::ShowReason(const QString& reason)
{
    popups_->NoteMessage(reason);
    tabStrip_->setToolTip(reason);
    tabStrip_->setAccessibleName(reason);
    tabStrip_->setText(tabStrip_->fontMetrics().elidedText(
        reason, Qt::ElideRight, tabStrip_->width() - 2 * tabStrip_->indent()));
}

QString MainWindow::ReasonShown() const
{
    return tabStrip_->toolTip();
}

void MainWindow::BuildGeneralPage()
{
    // BuildPage makes a GeneralPage for this id, so the downcast matches the object built.
    general_ = static_cast<GeneralPage*>(BuildPage(PageId::General));
    general_->show();
    // The link delivers to General's engine until ShowPage hands the receiver to another page's
    // engine.
    link_.SetReceiver(&general_->Engine());
    // Posted, as a failure report from the link arrives in the middle of
    // whatever the link was doing.
    connect(&link_, &Link::serialLost, &general_->Engine(), &DeviceEngine::OnLinkLost,
            Qt::QueuedConnection);

    // The configuration's progress, posted as the outcomes of the network
    // arrive while the network code is still at work.
    DeviceEngine& general = general_->Engine();
    connect(this, &MainWindow::searchMatrixRequested, &general, &DeviceEngine::SearchMatrix);
    NetworkEngine& network = general.Network();
    connect(&network, &NetworkEngine::configurationSent, this, &MainWindow::OpenConfigProgress,
            Qt::QueuedConnection);
    connect(
        &network, &NetworkEngine::configurationAccepted, this,
        [this] { OnNetConfigResult(NetConfigResult::Configured); }, Qt::QueuedConnection);
    connect(
        &network, &NetworkEngine::matrixFound, this,
        [this] { OnNetConfigResult(NetConfigResult::MatrixFound); }, Qt::QueuedConnection);
}

LinkPage* MainWindow::BuildPage(PageId id)
{
    LinkPage* page = nullptr;
    switch (id) {
    case PageId::General:
        page = new GeneralPage(context_, this);
        break;
    case PageId::Edid:
        page = new EdidPage(context_, this);
        break;
    case PageId::Matrix:
        page = new MatrixPage(context_, this);
        break;
    case PageId::Upgrade:
        page = new UpgradePage(context_, this);
        break;
    }
    // Built hidden; ShowPage alone decides visibility. The page fills the window inside the
    // 1-pixel border, below the tab row.
    page->hide();
    page->setGeometry(1, kPageTop, width() - 2, height() - kPageTop - 1);
    // border_ is still null while the constructor builds General; that page goes under the border
    // when the border is raised.
    if (border_)
        page->stackUnder(border_);
    connect(page, &LinkPage::tabLockChanged, this, &MainWindow::OnTabLock, Qt::QueuedConnection);
    pages_[IndexOf(id)] = page;
    return page;
}

std::vector<LinkPage*> MainWindow::BuiltPages() const
{
    std::vector<LinkPage*> built;
    // Null slots are pages never opened.
    for (LinkPage* page : pages_) {
        if (page)
            built.push_back(page);
    }
    return built;
}

LinkPage& MainWindow::Page(PageId page)
{
    // Nothing of a page is needed before the operator first opens it: a page
    // never opened has no exchange running and nothing to refuse a tab change.
    LinkPage* built = pages_[IndexOf(page)];
    return built ? *built : *BuildPage(page);
}

EdidPage& MainWindow::Edid()
{
    return static_cast<EdidPage&>(Page(PageId::Edid));
}

MatrixPage& MainWindow::Matrix()
{
    return static_cast<MatrixPage&>(Page(PageId::Matrix));
}

UpgradePage& MainWindow::Upgrade()
{
    return static_cast<UpgradePage&>(Page(PageId::Upgrade));
}

TabLabel& MainWindow::Tab(PageId page) const
{
    return *tabs_[IndexOf(page)];
}

QPushButton& MainWindow::TabButton(PageId page) const
{
    return *tabButtons_[IndexOf(page)];
}

void MainWindow::SelectTab(PageId page)
{
    // Any built page can veto the change. A refused press leaves the selection, the highlights and
    // the shown page as they were.
    for (LinkPage* each : BuiltPages()) {
        if (!each->AllowsTabChange())
            return;
    }
    selected_ = page;
    for (PageId each : kTabOrder)
        Tab(each).SetSelected(each == page);
    ShowPage(page);
}

void MainWindow::ShowPage(PageId page)
{
    const LinkState& state = link_.State();
    LinkPage& shown = Page(page);
    // Every built page, the new one included, hears which page is shown before visibility changes.
    for (LinkPage* each : BuiltPages())
        each->OnPageShown(page);

    // An activation still pending for the page left behind would query the
    // matrix from a hidden page and take the shown page's replies.
    activation_.Stop();
    for (LinkPage* each : BuiltPages())
        each->setVisible(each == &shown);

    // Over TCP with no open link, the page is already visible, but the function returns with a
    // notice before the activation is scheduled. An open link hands the socket to the page's
    // engine.
    if (state.IsTcp()) {
        if (!state.tcpLinkOpen) {
            popups_->ShowMessage(NoticeKind::ConnectToMatrixFailed);
            return;
        }
        shown.Engine().RebindSocket();
    } else {
        link_.SetReceiver(&shown.Engine());
    }
    // Only the last target counts: a second ShowPage within 150 ms stops the timer and restarts it
    // for its own page.
    activationTarget_ = page;
    activation_.Start(kActivationMs);
}

void MainWindow::OnTabLock(bool locked)
{
    // Only the hidden tab buttons are affected; a press on a tab label still goes through
    // SelectTab's check.
    for (QPushButton* button : tabButtons_)
        button->setEnabled(!locked);
}

void MainWindow::OpenConfigProgress()
{
    // The acceptance belongs to one configuration: an earlier one's must not
    // make this one, unanswered, a success.
    popups_->State().configOk = false;
    popups_->Config().Open(popups_->State().mainClientRect);
}

void MainWindow::OnNetConfigResult(NetConfigResult result)
{
    ConfigProgressDialog& config = popups_->Config();
    // Outcomes arriving after the dialog closed have nothing left to show.
    if (!config.isVisible())
        return;
    switch (result) {
    case NetConfigResult::Configured:
        popups_->State().configOk = true;
        // SetFinalText also stops the dialog's own 10 s give-up, so from here on this window's
        // timer chain decides when the dialog closes.
        config.SetFinalText(UserTexts::kConfigurationCompleted);
        // 2 s later the searching text, then the search, then the 5 s give-up.
        searchAfterConfig_.Start(kSearchAfterConfigMs);
        break;
    case NetConfigResult::MatrixFound:
        // Only the search after the acceptance may close the dialog: a late
        // answer to an earlier search must not hide the outcome still awaited.
        if (!searchGiveUp_.IsRunning())
            return;
        searchGiveUp_.Stop();
        config.Close();
        break;
    }
}

AboutBox& MainWindow::About()
{
    // Made when first asked for: nothing of it is needed for the first frame.
    if (!about_)
        about_ = new AboutBox(this);
    return *about_;
}

void MainWindow::ShowAboutBox()
{
    // open() returns at once instead of running a nested event loop.
    About().open();
}

void MainWindow::ShowTitleMenu(const QPoint& at)
{
    auto* menu = new QMenu(this);
    // Deleted when it closes, so menus from earlier right-clicks do not pile up as children of the
    // window.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(tr("Traffic console..."), QKeySequence(Qt::CTRL | Qt::Key_T), this,
                    &MainWindow::OpenTraffic);
    menu->addAction(tr("Save support report..."), this, [this] {
        const QString path = QFileDialog::getSaveFileName(
            this, tr("Save support report"), QStringLiteral("matrix-support-report.txt"),
            tr("Text (*.txt)"));
        QString problem;
        // An empty path means the file dialog was cancelled: nothing is written and no warning
        // appears. A failed write shows its problem text.
        if (!path.isEmpty() && !SaveSupportReport(path, problem))
            QMessageBox::warning(this, tr("Save support report"), problem);
    });
    menu->addAction(tr("About Matrix Controller..."), this, &MainWindow::ShowAboutBox);
    // at arrives in title_ coordinates and is mapped to the screen for the popup.
    menu->popup(title_->mapToGlobal(at));
}

TrafficConsole& MainWindow::Traffic()
{
    // Made when first asked for, like the About box.
    if (!traffic_)
        traffic_ = new TrafficConsole(context_.timers, this);
    return *traffic_;
}

void MainWindow::OpenTraffic()
{
    // Shown, raised and activated, so a console already open comes to the front.
    Traffic().show();
    Traffic().raise();
    Traffic().activateWindow();
}

QString MainWindow::SupportReport()
{
    const LinkState& state = link_.State();
    const LineSettings& line = state.lineSettings;
    SupportFacts facts;
    facts.version = QCoreApplication::applicationVersion();
    // For example, a serial link at 9600 baud, 8 data bits, parity 'N' and 1 stop bit reads
    // "serial <port>, 9600 8N1, connected".
    facts.link = state.IsTcp() ? QStringLiteral("TCP %1:%2, %3")
                                     .arg(state.matrixIp)
                                     .arg(kMatrixTcpPort)
                                     .arg(state.tcpLinkOpen ? QStringLiteral("connected")
                                                            : QStringLiteral("not connected"))
                               : QStringLiteral("serial %1, %2 %3%4%5, %6")
                                     .arg(state.comPortName)
                                     .arg(line.baud)
                                     .arg(line.dataBits)
                                     .arg(QChar::fromLatin1(line.parity))
                                     .arg(line.stopBits)
                                     .arg(state.comConnected ? QStringLiteral("connected")
                                                             : QStringLiteral("not connected"));
    // The device line is read only from a page already built, since Upgrade() would otherwise
    // build the page just for the report.
    if (pages_[IndexOf(PageId::Upgrade)])
        facts.device = Upgrade().DeviceDescription().text().simplified();
    facts.messages = popups_->RecentMessages();
    return SupportReportText(facts, RecentTrace());
}

bool MainWindow::SaveSupportReport(const QString& path, QString& problem)
{
    // The report is written as UTF-8; on failure, problem receives the reason and false is
    // returned.
    return WriteWholeFile(path, SupportReport().toUtf8(), problem);
}

void MainWindow::changeEvent(QEvent* event)
{
    // The base handler runs first. selected_ changes only in SelectTab, so a page reached through
    // a tab button's ShowPage does not count here.
    QWidget::changeEvent(event);
    // Back from another window: the routing may have changed meanwhile.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() &&
        selected_ == PageId::Matrix)
        Matrix().Engine().ReadRoutingIfIdle();
}

void MainWindow::mousePressEvent(QMouseEvent* event)
{
    // A left press reaching the window itself, such as in the gaps between tabs, hands the drag to
    // the window system; windowHandle() is null until the native window exists.
    if (event->button() == Qt::LeftButton && windowHandle())
        windowHandle()->startSystemMove();
    QWidget::mousePressEvent(event);
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    StoreClientRect();
    QWidget::moveEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    StoreClientRect();
    QWidget::resizeEvent(event);
}

void MainWindow::StoreClientRect()
{
    // The client origin in screen coordinates plus the widget size; both popups centre on it when
    // they open.
    popups_->State().mainClientRect = QRect(mapToGlobal(QPoint(0, 0)), size());
}
