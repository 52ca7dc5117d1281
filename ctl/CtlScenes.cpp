/*
 * Runs the scene commands that need no link: listing, deleting, renaming, exporting and importing
 * the scenes the store keeps for the request's matrix. Each one opens the book under the request's
 * matrix key, prints a result and returns kDone. When the book reports a problem, it reports a
 * usage failure instead. SceneText gives the one-line form of a scene used here and by the runner.
 */
#include "CtlScenes.h"

#include "CtlNames.h"
#include "PortLetters.h"

#include <QJsonArray>

// Each output's letter with its input, joined by ", ", in the order of the scene's routing map.
QString SceneText(const Scene& scene)
{
    QStringList outputs;
    for (auto it = scene.routing.begin(); it != scene.routing.end(); ++it)
        outputs << QStringLiteral("%1 %2").arg(OutputLetter(it.key())).arg(it.value());
    return outputs.join(QStringLiteral(", "));
}

namespace {
int Fail(const CtlRequest& request, const QString& problem)
{
    // Every failure here exits with kBadUsage, in JSON when --json was given.
    return ReportFailure(request.json, kBadUsage, problem);
}

SceneBook BookOf(const CtlRequest& request, MatrixStore& store)
{
    return SceneBook(store, MatrixKey(request));
}
} // namespace

int RunSceneList(const CtlRequest& request, MatrixStore& store)
{
    QString problem;
    const auto scenes = BookOf(request, store).Scenes(problem);
    // A missing list means the store could not be read, and its problem is reported.
    if (!scenes)
        return Fail(request, problem);
    QJsonArray list;
    QString lines;
    for (const Scene& scene : *scenes) {
        list.append(SceneToJson(scene));
        // One line per scene: its name, a colon, then its routing.
        lines += scene.name + QStringLiteral(": ") + SceneText(scene) + QLatin1Char('\n');
    }
    PrintResult(request.json, list, lines);
    return kDone;
}

int RunSceneDelete(const CtlRequest& request, MatrixStore& store)
{
    QString problem;
    if (!BookOf(request, store).Delete(request.scene, problem))
        return Fail(request, problem);
    PrintResult(request.json, QJsonObject{{"ok", true}, {"deleted", request.scene}},
                QStringLiteral("scene %1 deleted\n").arg(request.scene));
    return kDone;
}

int RunSceneRename(const CtlRequest& request, MatrixStore& store)
{
    QString problem;
    if (!BookOf(request, store).Rename(request.scene, request.sceneNewName, problem))
        return Fail(request, problem);
    PrintResult(request.json,
                QJsonObject{{"ok", true}, {"scene", request.scene}, {"name", request.sceneNewName}},
                QStringLiteral("scene %1 is %2 now\n").arg(request.scene, request.sceneNewName));
    return kDone;
}

int RunSceneExport(const CtlRequest& request, MatrixStore& store)
{
    QString problem;
    if (!BookOf(request, store).Export(request.path, problem))
        return Fail(request, problem);
    PrintResult(request.json, QJsonObject{{"ok", true}, {"exported", request.path}},
                QStringLiteral("scenes written to %1\n").arg(request.path));
    return kDone;
}

int RunSceneImport(const CtlRequest& request, MatrixStore& store)
{
    QString problem;
    bool clashed = false;
    const auto taken =
        BookOf(request, store).Import(request.path, request.replace, problem, &clashed);
    // When the import failed because names clashed, the message adds a hint about --replace.
    if (!taken)
        return Fail(request,
                    problem + (clashed ? QStringLiteral("; give --replace to let it") : QString()));
    PrintResult(request.json,
                QJsonObject{{"ok", true}, {"imported", QJsonArray::fromStringList(*taken)}},
                QStringLiteral("imported: %1\n").arg(taken->join(QStringLiteral(", "))));
    return kDone;
}
