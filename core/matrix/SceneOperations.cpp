/*
 * Saves and recalls named routing scenes through the matrix engine. Each one starts by reading the
 * routing with ReadRouting; during a read step every inputReported is collected in shown_. When
 * the engine's operationEnded arrives, a save stores the collected inputs, and a recall passes the
 * outputs the matrix size holds to the RoutingBatch along with what was read. End resets step_ and
 * emits finished.
 */
#include "SceneOperations.h"

#include "MatrixEngine.h"

SceneOperations::SceneOperations(MatrixEngine& engine, SceneBook book, QObject* parent)
    : QObject(parent), engine_(engine), book_(std::move(book)), batch_(engine)
{
    connect(&engine_, &MatrixEngine::operationEnded, this, &SceneOperations::OnEngineEnded);
    connect(&engine_, &MatrixEngine::inputReported, this, [this](int output, int input) {
        // Only reads are collected, so reports from a user's press or from the batch's own
        // switches never enter shown_.
        if (step_ == Step::ReadForSave || step_ == Step::ReadForRecall)
            shown_.insert(output, input);
    });
    connect(&batch_, &RoutingBatch::finished, this, [this](const Outcome& outcome) {
        // The batch's result ends a recall only while switching, not a read.
        if (step_ == Step::Switching)
            End(outcome);
    });
}

void SceneOperations::Save(const QString& name)
{
    scene_ = Scene{name, {}};
    shown_.clear();
    step_ = Step::ReadForSave;
    engine_.ReadRouting();
}

void SceneOperations::Recall(const QString& name)
{
    QString problem;
    const auto scenes = book_.Scenes(problem);
    if (!scenes) {
        End(Outcome{OutcomeKind::InvalidInput, problem});
        return;
    }
    QStringList known;
    scene_ = Scene{};
    for (const Scene& each : *scenes) {
        known << each.name;
        // Names match without regard to case; if two saved names differ only in case, the later
        // one wins.
        if (each.name.compare(name, Qt::CaseInsensitive) == 0)
            scene_ = each;
    }
    // A scene that matched no name, or one saved with no outputs, is reported as unknown, for
    // example "There is no scene 'x' (none saved yet)."
    if (scene_.routing.isEmpty()) {
        End(Outcome{OutcomeKind::InvalidInput,
                    QStringLiteral("There is no scene '%1' (%2).")
                        .arg(name, known.isEmpty() ? QStringLiteral("none saved yet")
                                                   : known.join(QStringLiteral(", ")))});
        return;
    }
    // Only the outputs that differ are switched: the routing is read first.
    shown_.clear();
    step_ = Step::ReadForRecall;
    engine_.ReadRouting();
}

void SceneOperations::OnEngineEnded(const Outcome& outcome)
{
    // Engine outcomes outside a read step belong to other work and are ignored.
    if (step_ != Step::ReadForSave && step_ != Step::ReadForRecall)
        return;
    if (!outcome.Succeeded()) {
        End(outcome);
        return;
    }
    if (step_ == Step::ReadForSave) {
        StoreScene();
        return;
    }
    QList<std::pair<int, int>> wanted;
    for (auto it = scene_.routing.begin(); it != scene_.routing.end(); ++it) {
        // Outputs the present matrix size does not hold are left out, so a scene saved on a larger
        // matrix recalls only the outputs that exist.
        if (engine_.Size().Holds(false, it.key()))
            wanted.append({it.key(), it.value()});
    }
    step_ = Step::Switching;
    batch_.Run(wanted, shown_);
}

void SceneOperations::StoreScene()
{
    for (int output = 1; output <= engine_.Size().outputs; ++output) {
        // An output never reported reads as 0 from shown_; any input that Holds rejects ends the
        // save as TimedOut, naming the output letter, and nothing is stored.
        const int input = shown_.value(output);
        if (!engine_.Size().Holds(true, input)) {
            End(Outcome{OutcomeKind::TimedOut,
                        QStringLiteral("Output %1 was not read back.").arg(OutputLetter(output))});
            return;
        }
        scene_.routing.insert(output, input);
    }
    QString problem;
    if (!book_.Save(scene_, problem)) {
        End(Outcome{OutcomeKind::InvalidInput, problem});
        return;
    }
    // A default Outcome reports the save as completed.
    End(Outcome{});
}

void SceneOperations::End(const Outcome& outcome)
{
    step_ = Step::None;
    emit finished(outcome);
}
