/*
 * Builds the Matrix page: the crosspoint panel fills it, and every other command is an action in
 * its context menu. Panel presses go to the routing engine unless the tab lock holds, and the
 * engine's routing and display signals flow back to the panel. Size, port names and scenes are
 * read from the matrix store under the key of the link's current state, so each show and each menu
 * opening sees what other programs wrote meanwhile. The report box, scene operation, batch and
 * each dialog are kept one at a time; the previous one is deleted before a new one is made.
 */
#include "MatrixPage.h"

#include "StoreKey.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QVBoxLayout>

namespace {
// Written on each toggle of Follow changes, and read once when the page is built.
const QString kFollowKey = QStringLiteral("matrix/followChanges");
} // namespace

// Members are built in declaration order, so engine_ is ready before tabLock_ and CrosspointPanel,
// which take it or connect to it later.
MatrixPage::MatrixPage(EngineContext context, QWidget* parent)
    : LinkPage(parent), link_(context.link), engine_(context),
      tabLock_(engine_, context.notices, this), panel_(new CrosspointPanel(this)),
      settingsFile_(context.settings.lastConnectionFile)
{
    // The lock's changes are forwarded as the page's own tabLockChanged.
    connect(&tabLock_, &RoutingTabLock::changed, this, &LinkPage::tabLockChanged);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(panel_);
    // Both kinds of press go through Press, so they are dropped while the time-out hold lasts.
    connect(panel_, &CrosspointPanel::inputPressed, this, [this](int output, int input) {
        Press([this, output, input] { engine_.SelectInput(output, input); });
    });
    connect(panel_, &CrosspointPanel::stepPressed, this, [this](int output, bool next) {
        Press([this, output, next] { engine_.StepInput(output, next); });
    });
    // Check marks and display texts change only through these engine signals, never from the press
    // itself.
    connect(&engine_, &RoutingEngine::routingShown, panel_, &CrosspointPanel::ShowRouting);
    connect(&engine_, &RoutingEngine::displayChanged, panel_, &CrosspointPanel::SetDisplay);
    // What goes beyond the panel sits in its menu: the layout stays as it is.
    auto* names = new QAction(QStringLiteral("Port names..."), this);
    connect(names, &QAction::triggered, this, [this] { OpenNames(); });
    addAction(names);
    // A matrix bigger than the Parts' 4x4 is shown whole once its size is
    // known: read here on request, or remembered from matrixctl or the service.
    auto* size = new QAction(QStringLiteral("Read matrix size"), this);
    connect(size, &QAction::triggered, &engine_, &RoutingEngine::ReadSize);
    // The size read is stored under the current matrix's key and then applied; a store failure
    // fills problem, which is not shown, and the size still applies.
    connect(&engine_, &RoutingEngine::sizeRead, this, [this](MatrixSize read) {
        QString problem;
        store_.RememberSize(MatrixLink(), read, problem);
        UseSize(read);
    });
    addAction(size);
    auto* refresh = new QAction(QStringLiteral("Read routing again"), this);
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    // F5 works while focus is on the page or any of its children.
    refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QAction::triggered, &engine_, &RoutingEngine::ReadRoutingIfIdle);
    addAction(refresh);
    follow_ = new QAction(QStringLiteral("Follow changes"), this);
    follow_->setCheckable(true);
    // The setting is written only when a settings file is known; the engine is told in either
    // case.
    connect(follow_, &QAction::toggled, this, [this](bool on) {
        engine_.SetFollowChanges(on);
        if (!settingsFile_.isEmpty())
            QSettings(settingsFile_, QSettings::IniFormat).setValue(kFollowKey, on);
    });
    // Only a stored true changes the unchecked action, which emits toggled and so reaches the
    // engine and writes the value back; a stored false emits nothing.
    if (!settingsFile_.isEmpty())
        follow_->setChecked(
            QSettings(settingsFile_, QSettings::IniFormat).value(kFollowKey, false).toBool());
    addAction(follow_);
    auto* save = new QAction(QStringLiteral("Save scene..."), this);
    connect(save, &QAction::triggered, this, [this] {
        // The dialog deletes itself on close; only an accepted name reaches SaveScene.
        auto* ask = new QInputDialog(this);
        ask->setAttribute(Qt::WA_DeleteOnClose);
        ask->setLabelText(QStringLiteral("Scene name:"));
        connect(ask, &QInputDialog::textValueSelected, this, &MatrixPage::SaveScene);
        ask->open();
    });
    addAction(save);
    auto* recall = new QAction(QStringLiteral("Recall scene"), this);
    recall->setMenu(new QMenu(this));
    // The list is read when it opens: matrixctl may have saved one since.
    connect(recall->menu(), &QMenu::aboutToShow, this, [this, recall] {
        // Cleared and refilled on every opening; a failed read leaves the menu empty.
        recall->menu()->clear();
        QString problem;
        for (const Scene& scene :
             SceneBook(store_, MatrixLink()).Scenes(problem).value_or(QList<Scene>{}))
            recall->menu()->addAction(scene.name, this,
                                      [this, name = scene.name] { RecallScene(name); });
    });
    addAction(recall);
    auto* manage = new QAction(QStringLiteral("Scenes..."), this);
    connect(manage, &QAction::triggered, this, [this] { OpenScenes(); });
    addAction(manage);
    // Ctrl+1..9 recall the first nine scenes.
    for (int number = 1; number <= 9; ++number) {
        auto* quick = new QAction(this);
        // Key_0 plus the number gives the digit key: number 3 becomes Ctrl+3.
        quick->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + number)));
        quick->setShortcutContext(Qt::WindowShortcut);
        connect(quick, &QAction::triggered, this, [this, number] {
            QString problem;
            const auto scenes = SceneBook(store_, MatrixLink()).Scenes(problem);
            // With two scenes stored, Ctrl+3 does nothing.
            if (scenes && scenes->size() >= number)
                RecallScene(scenes->at(number - 1).name);
        });
        // Shortcuts only: the menu lists the scenes by name.
        quick->setVisible(false);
        addAction(quick);
    }
    // Only inputs 1..4 get an action, whatever the matrix size.
    for (int input = 1; input <= kShownPorts; ++input) {
        auto* everyOutput =
            new QAction(QStringLiteral("Input %1 to every output").arg(input), this);
        connect(everyOutput, &QAction::triggered, this, [this, input] { RouteToAll(input); });
        addAction(everyOutput);
    }
    // Right-clicking shows every visible action added above; the nine shortcut actions are hidden.
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void MatrixPage::Press(const std::function<void()>& operation)
{
    // Runs the operation only while the time-out message is not showing.
    if (!tabLock_.Holds())
        operation();
}

QString MatrixPage::MatrixLink() const
{
    return StoreKeyOf(link_.State());
}

void MatrixPage::ShowStoredNames()
{
    QString problem;
    panel_->ShowNames(store_.Names(MatrixLink(), problem).value_or(PortNames{}));
}

void MatrixPage::showEvent(QShowEvent* event)
{
    LinkPage::showEvent(event);
    // Another program may have read the matrix's size or named its ports
    // since; a matrix of unknown size is the Parts' 4x4.
    UseSize(store_.Size(MatrixLink()).value_or(MatrixSize{}));
}

// The engine and panel take the size first; names go last, once the panel shows the layout for
// that size.
void MatrixPage::UseSize(MatrixSize size)
{
    engine_.UseSize(size);
    panel_->UseSize(size);
    ShowStoredNames();
}

void MatrixPage::Report(const Outcome& outcome)
{
    // A time-out, a lost link or standby has shown its notice already; what
    // did not take, or could not be done, is said here.
    if (outcome.kind != OutcomeKind::Refused && outcome.kind != OutcomeKind::InvalidInput)
        return;
    // Deleting the previous box keeps at most one report open.
    delete report_;
    const QString text = outcome.kind == OutcomeKind::Refused
                             ? QStringLiteral("Not every output took: %1.").arg(outcome.reason)
                             : outcome.reason;
    report_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("Routing"), text,
                              QMessageBox::Ok, this);
    report_->open();
}

SceneOperations& MatrixPage::NewSceneOperation()
{
    // Deleting the previous operation also cuts its finished signal, so only the newest one
    // reports.
    delete scenes_;
    scenes_ = new SceneOperations(engine_, SceneBook(store_, MatrixLink()), this);
    connect(scenes_, &SceneOperations::finished, this,
            [this](const Outcome& outcome) { Report(outcome); });
    return *scenes_;
}

void MatrixPage::SaveScene(const QString& name)
{
    NewSceneOperation().Save(name);
}

void MatrixPage::RecallScene(const QString& name)
{
    NewSceneOperation().Recall(name);
}

void MatrixPage::RouteToAll(int input)
{
    delete batch_;
    batch_ = new RoutingBatch(engine_, this);
    connect(batch_, &RoutingBatch::finished, this,
            [this](const Outcome& outcome) { Report(outcome); });
    QList<std::pair<int, int>> wanted;
    // One pair per output of the engine's size: with eight outputs, input 2 gives (1,2) through
    // (8,2).
    for (int output = 1; output <= engine_.Size().outputs; ++output)
        wanted.append({output, input});
    batch_->Run(wanted);
}

PortNamesDialog& MatrixPage::OpenNames()
{
    delete names_;
    // A new dialog each time, loaded before it opens, so its fields show what the store holds now;
    // saved names go straight to the panel.
    names_ = new PortNamesDialog(store_, MatrixLink(), this);
    connect(names_, &PortNamesDialog::namesChanged, panel_, &CrosspointPanel::ShowNames);
    names_->Load();
    names_->open();
    return *names_;
}

ScenesDialog& MatrixPage::OpenScenes()
{
    delete scenesDialog_;
    scenesDialog_ = new ScenesDialog(store_, MatrixLink(), this);
    // A recall asked for in the dialog runs like one from the menu.
    connect(scenesDialog_, &ScenesDialog::recallRequested, this, &MatrixPage::RecallScene);
    scenesDialog_->Load();
    scenesDialog_->open();
    return *scenesDialog_;
}
