#include "CtlScenes.h"

#include "CtlNames.h"
#include "PortLetters.h"

#include <QJsonArray>

QString SceneText(const Scene& scene)
{
    QStringList outputs;
    for (auto it = scene.routing.begin(); it != scene.routing.end(); ++it)
        outputs << QStringLiteral("%1 %2").arg(OutputLetter(it.key())).arg(it.value());
    return outputs.join(QStringLiteral(", "));
}

int RunSceneCommand(const CtlRequest& request, MatrixStore& store)
{
    const auto Fail = [&request](const QString& problem) {
        return ReportFailure(request.json, kBadUsage, problem);
    };
    SceneBook book(store, MatrixKey(request));
    QString problem;
    const QString& command = request.command;
    if (command == QStringLiteral("scene list")) {
        const auto scenes = book.Scenes(problem);
        if (!scenes)
            return Fail(problem);
        QJsonArray list;
        QString lines;
        for (const Scene& scene : *scenes) {
            list.append(SceneToJson(scene));
            lines += scene.name + QStringLiteral(": ") + SceneText(scene) + QLatin1Char('\n');
        }
        PrintResult(request.json, list, lines);
        return kDone;
    }
    if (command == QStringLiteral("scene delete")) {
        if (!book.Delete(request.scene, problem))
            return Fail(problem);
        PrintResult(request.json, QJsonObject{{"ok", true}, {"deleted", request.scene}},
                    QStringLiteral("scene %1 deleted\n").arg(request.scene));
        return kDone;
    }
    if (command == QStringLiteral("scene rename")) {
        if (!book.Rename(request.scene, request.sceneNewName, problem))
            return Fail(problem);
        PrintResult(
            request.json,
            QJsonObject{{"ok", true}, {"scene", request.scene}, {"name", request.sceneNewName}},
            QStringLiteral("scene %1 is %2 now\n").arg(request.scene, request.sceneNewName));
        return kDone;
    }
    if (command == QStringLiteral("scene export")) {
        if (!book.Export(request.path, problem))
            return Fail(problem);
        PrintResult(request.json, QJsonObject{{"ok", true}, {"exported", request.path}},
                    QStringLiteral("scenes written to %1\n").arg(request.path));
        return kDone;
    }
    bool clashed = false;
    const auto taken = book.Import(request.path, request.replace, problem, &clashed);
    if (!taken)
        return Fail(problem + (clashed ? QStringLiteral("; give --replace to let it") : QString()));
    PrintResult(request.json,
                QJsonObject{{"ok", true}, {"imported", QJsonArray::fromStringList(*taken)}},
                QStringLiteral("imported: %1\n").arg(taken->join(QStringLiteral(", "))));
    return kDone;
}
