#include "MatrixPage.h"

#include <QAction>
#include <QMessageBox>
#include <QSettings>
#include <QVBoxLayout>

namespace {
const QString kFollowKey = QStringLiteral("matrix/followChanges");
} // namespace

MatrixPage::MatrixPage(PageContext context, QWidget* parent)
    : LinkPage(parent), link_(context.link), engine_(context), panel_(new CrosspointPanel(this)),
      settingsFile_(context.settings.lastConnectionFile)
{
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(panel_);
    connect(panel_, &CrosspointPanel::inputPressed, &engine_, &MatrixEngine::SelectInput);
    connect(panel_, &CrosspointPanel::stepPressed, &engine_, &MatrixEngine::StepInput);
    connect(&engine_, &MatrixEngine::routingShown, panel_, &CrosspointPanel::ShowRouting);
    connect(&engine_, &MatrixEngine::displayChanged, panel_, &CrosspointPanel::SetDisplay);
    // What goes beyond the panel sits in its menu: the layout stays as it is.
    auto* names = new QAction(QStringLiteral("Port names..."), this);
    connect(names, &QAction::triggered, this, [this] { OpenNames(); });
    addAction(names);
    auto* refresh = new QAction(QStringLiteral("Read routing again"), this);
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QAction::triggered, &engine_, &MatrixEngine::ReadRoutingIfIdle);
    addAction(refresh);
    follow_ = new QAction(QStringLiteral("Follow changes"), this);
    follow_->setCheckable(true);
    connect(follow_, &QAction::toggled, this, [this](bool on) {
        engine_.SetFollowChanges(on);
        if (!settingsFile_.isEmpty())
            QSettings(settingsFile_, QSettings::IniFormat).setValue(kFollowKey, on);
    });
    if (!settingsFile_.isEmpty())
        follow_->setChecked(
            QSettings(settingsFile_, QSettings::IniFormat).value(kFollowKey, false).toBool());
    addAction(follow_);
    for (int input = 1; input <= kShownPorts; ++input) {
        auto* everyOutput =
            new QAction(QStringLiteral("Input %1 to every output").arg(input), this);
        connect(everyOutput, &QAction::triggered, this, [this, input] { RouteToAll(input); });
        addAction(everyOutput);
    }
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

QString MatrixPage::MatrixLink() const
{
    const LinkState& state = link_.State();
    return MatrixStore::LinkKey(state.IsTcp(), state.IsTcp() ? state.matrixIp : state.comPortName);
}

void MatrixPage::ShowStoredNames()
{
    QString problem;
    panel_->ShowNames(store_.Names(MatrixLink(), problem).value_or(PortNames{}));
}

void MatrixPage::showEvent(QShowEvent* event)
{
    LinkPage::showEvent(event);
    // Another program may have named the ports since.
    ShowStoredNames();
}

void MatrixPage::RouteToAll(int input)
{
    delete batch_;
    batch_ = new RoutingBatch(engine_, this);
    connect(batch_, &RoutingBatch::finished, this, [this](const Outcome& outcome) {
        // A time-out, a lost link or standby has shown its notice already;
        // an output that shows another input afterwards is said here.
        if (outcome.kind != OutcomeKind::Refused)
            return;
        delete report_;
        report_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("Routing"),
                                  QStringLiteral("Not every output took: %1.").arg(outcome.reason),
                                  QMessageBox::Ok, this);
        report_->open();
    });
    QList<std::pair<int, int>> wanted;
    for (int output = 1; output <= kShownPorts; ++output)
        wanted.append({output, input});
    batch_->Run(wanted);
}

PortNamesDialog& MatrixPage::OpenNames()
{
    delete names_;
    names_ = new PortNamesDialog(store_, MatrixLink(), this);
    connect(names_, &PortNamesDialog::namesChanged, panel_, &CrosspointPanel::ShowNames);
    names_->Load();
    names_->open();
    return *names_;
}
