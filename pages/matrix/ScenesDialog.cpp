/*
 * Lists the scenes stored for one matrix key and runs changes on them. Each change uses a fresh
 * SceneBook and ends in Done, which reloads the list and then shows the reason a change failed.
 * Recall only emits recallRequested for the owner to act on. Questions go through Ask, which keeps
 * one open at a time and runs its action only on Yes.
 */
#include "ScenesDialog.h"

#include "SceneBook.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

ScenesDialog::ScenesDialog(MatrixStore& store, QString link, QWidget* parent)
    : QDialog(parent), store_(store), link_(std::move(link)), list_(new QListWidget(this)),
      problem_(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Scenes"));
    list_->setAccessibleName(QStringLiteral("Scenes"));
    problem_->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, Qt::Vertical, this);
    // Each extra button takes the action role in the vertical box beside Close.
    const auto add = [&](const QString& text, auto&& pressed) {
        auto* button = buttons->addButton(text, QDialogButtonBox::ActionRole);
        connect(button, &QPushButton::clicked, this, pressed);
    };
    add(QStringLiteral("Recall"), [this] {
        // With nothing selected, Recall, Rename and Delete do nothing.
        if (const QString name = Selected(); !name.isEmpty())
            emit recallRequested(name);
    });
    add(QStringLiteral("Rename..."), [this] {
        const QString name = Selected();
        if (name.isEmpty())
            return;
        auto* ask = new QInputDialog(this);
        ask->setAttribute(Qt::WA_DeleteOnClose);
        ask->setLabelText(QStringLiteral("New name of scene '%1':").arg(name));
        ask->setTextValue(name);
        // The old name is captured when the box opens, so a later change of selection does not
        // alter what is renamed.
        connect(ask, &QInputDialog::textValueSelected, this,
                [this, name](const QString& newName) { Rename(name, newName); });
        ask->open();
    });
    add(QStringLiteral("Delete"), [this] {
        if (const QString name = Selected(); !name.isEmpty())
            Ask(QStringLiteral("Delete scene '%1'?").arg(name), [this, name] { Delete(name); });
    });
    add(QStringLiteral("Export..."), [this] {
        const QString path = QFileDialog::getSaveFileName(
            this, QStringLiteral("Export scenes"), QString(), QStringLiteral("Scenes (*.json)"));
        // An empty path means the file dialog was cancelled.
        if (!path.isEmpty())
            ExportTo(path);
    });
    add(QStringLiteral("Import..."), [this] {
        const QString path = QFileDialog::getOpenFileName(
            this, QStringLiteral("Import scenes"), QString(), QStringLiteral("Scenes (*.json)"));
        if (!path.isEmpty())
            ImportFrom(path);
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { emit recallRequested(item->text()); });
    auto* layout = new QGridLayout(this);
    layout->addWidget(list_, 0, 0);
    layout->addWidget(buttons, 0, 1);
    layout->addWidget(problem_, 1, 0, 1, 2);
}

void ScenesDialog::Load()
{
    QString problem;
    // The selection is kept by name across the reload; a scene no longer listed leaves nothing
    // selected.
    const QString selected = Selected();
    list_->clear();
    for (const Scene& scene : SceneBook(store_, link_).Scenes(problem).value_or(QList<Scene>{})) {
        list_->addItem(scene.name);
        if (scene.name == selected)
            list_->setCurrentRow(list_->count() - 1);
    }
    // Set even when empty, which clears the reason of an earlier change.
    problem_->setText(problem);
}

QString ScenesDialog::Problem() const
{
    return problem_->text();
}

QString ScenesDialog::Selected() const
{
    const QListWidgetItem* item = list_->currentItem();
    return item ? item->text() : QString();
}

void ScenesDialog::Ask(const QString& text, const std::function<void()>& yes)
{
    // question_ is a QPointer, so once a box has closed and deleted itself it reads null and this
    // delete does nothing.
    delete question_;
    question_ = new QMessageBox(QMessageBox::Question, QStringLiteral("Scenes"), text,
                                QMessageBox::Yes | QMessageBox::No, this);
    question_->setAttribute(Qt::WA_DeleteOnClose);
    // Yes has the accept role, so only Yes runs the action.
    connect(question_, &QMessageBox::accepted, this, yes);
    question_->open();
}

void ScenesDialog::Done(bool ok, const QString& problem)
{
    // Load sets the read's problem first; a failed change's reason then replaces it.
    Load();
    if (!ok)
        problem_->setText(problem);
}

void ScenesDialog::Rename(const QString& name, const QString& newName)
{
    QString problem;
    Done(SceneBook(store_, link_).Rename(name, newName, problem), problem);
}

void ScenesDialog::Delete(const QString& name)
{
    QString problem;
    Done(SceneBook(store_, link_).Delete(name, problem), problem);
}

void ScenesDialog::ExportTo(const QString& path)
{
    QString problem;
    Done(SceneBook(store_, link_).Export(path, problem), problem);
}

void ScenesDialog::ImportFrom(const QString& path)
{
    QString problem;
    bool clashed = false;
    // The first try does not replace anything; clashed reports that the file would replace
    // existing content.
    const bool taken = SceneBook(store_, link_).Import(path, false, problem, &clashed).has_value();
    if (clashed) {
        // Importing would replace what is here: the installer decides.
        problem[0] = problem[0].toUpper();
        Ask(problem + QStringLiteral(".\n\nImport anyway?"), [this, path] {
            QString problem;
            // The second try replaces, and its result goes to Done like any other change.
            Done(SceneBook(store_, link_).Import(path, true, problem).has_value(), problem);
        });
        return;
    }
    Done(taken, problem);
}
