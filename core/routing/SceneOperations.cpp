/*
 * Saves and recalls scenes against the matrix through the RoutingEngine. Both paths start with
 * ReadRouting, which keeps what the matrix shows in shown_ and then continues. A save fills scene_
 * from shown_ and writes it to the SceneBook. A recall looks the scene up in the book and hands
 * its pairs, with shown_, to the RoutingBatch. Each path ends in the finished signal, either
 * through End directly or through the batch's own finished signal.
 */
#include "SceneOperations.h"

#include "RoutingEngine.h"

SceneOperations::SceneOperations(RoutingEngine& engine, SceneBook book, QObject* parent)
    : QObject(parent), engine_(engine), book_(std::move(book)), batch_(engine)
{
    // A recall's outcome is the batch's outcome, passed on unchanged.
    connect(&batch_, &RoutingBatch::finished, this, &SceneOperations::End);
}

void SceneOperations::ReadRouting(std::function<void()> then)
{
    const auto read = engine_.ReadRouting();
    read->WhenFinished(this, [this, read, then](const Outcome& outcome) {
        // shown_ is taken even when the read fails, so Reported still gives whatever was read
        // before the failure.
        shown_ = read->Routing();
        if (outcome.Succeeded())
            then();
        else
            End(outcome);
    });
}

void SceneOperations::Save(const QString& name)
{
    // The routing starts empty, so StoreScene fills it only from what was read back.
    scene_ = Scene{name, {}};
    ReadRouting([this] { StoreScene(); });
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
    // Reset first, so a name that matches nothing leaves an empty routing for the check below.
    // When several scenes match the name in different case, the last one wins.
    scene_ = Scene{};
    for (const Scene& each : *scenes) {
        known << each.name;
        if (each.name.compare(name, Qt::CaseInsensitive) == 0)
            scene_ = each;
    }
    // This also refuses a stored scene that holds no outputs. Example: "There is no scene 'Party'
    // (Movie, Game)."
    if (scene_.routing.isEmpty()) {
        End(Outcome{OutcomeKind::InvalidInput,
                    QStringLiteral("There is no scene '%1' (%2).")
                        .arg(name, known.isEmpty() ? QStringLiteral("none saved yet")
                                                   : known.join(QStringLiteral(", ")))});
        return;
    }
    // Only the outputs that differ are switched: the routing is read first.
    ReadRouting([this] { SwitchTheDifferences(); });
}

void SceneOperations::SwitchTheDifferences()
{
    QList<std::pair<int, int>> wanted;
    for (auto it = scene_.routing.begin(); it != scene_.routing.end(); ++it) {
        // Outputs beyond the size the engine knows now are dropped; the batch gets every remaining
        // pair together with shown_.
        if (engine_.Size().Holds(false, it.key()))
            wanted.append({it.key(), it.value()});
    }
    batch_.Run(wanted, shown_);
}

void SceneOperations::StoreScene()
{
    for (int output = 1; output <= engine_.Size().outputs; ++output) {
        // value() gives 0 for an output that was not read, and Holds rejects 0. Example: on a 4x4
        // with shown_ {1:2, 2:1, 3:3}, output 4 ends the save with "Output D was not read back."
        // and nothing is stored.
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
    End(Outcome{});
}

QMap<int, int> SceneOperations::Reported() const
{
    QMap<int, int> reported = shown_;
    // QMap::insert(map) replaces keys present in both, so the batch's answers override the first
    // read for the outputs it touched.
    reported.insert(batch_.Reported());
    return reported;
}

void SceneOperations::End(const Outcome& outcome)
{
    emit finished(outcome);
}
