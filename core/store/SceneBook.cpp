/*
 * Keeps the scenes of one matrix entry in the store as a JSON array under "scenes", each a name
 * and a map from output letter to input number, and moves them with the port names to and from an
 * export file. Every change runs inside the store's Update callback, which parses the stored
 * scenes again; if any stored scene is bad, the change is refused so nothing is written over them.
 * Scenes are matched by name without regard to case. Import reads a size-bounded regular file,
 * checks its version, collects the scenes and names whose content would change, and merges only
 * when none would or `replace` is set.
 */
#include "SceneBook.h"

#include "PortLetters.h"
#include "RegularFile.h"
#include "WholeFile.h"

#include <QHash>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// A scene as a file holds it; nothing when it is not one.
std::optional<Scene> SceneFromJson(const QJsonObject& object)
{
    // A missing "name" reads as an empty string, and SceneNameProblem judges it like any other
    // name before the routing is looked at.
    Scene scene{object.value(QStringLiteral("name")).toString(), {}};
    if (!SceneNameProblem(scene.name).isEmpty())
        return std::nullopt;
    const QJsonObject routing = object.value(QStringLiteral("routing")).toObject();
    for (auto it = routing.begin(); it != routing.end(); ++it) {
        // Both ends must lie in 1..MatrixSize::kMostPorts. A routing value that is not a number
        // becomes 0 through toInt(0) and refuses the scene, as does any key OutputOfLetter maps
        // outside that range.
        const int output = OutputOfLetter(it.key());
        const int input = it.value().toInt(0);
        if (output < 1 || output > MatrixSize::kMostPorts || input < 1 ||
            input > MatrixSize::kMostPorts)
            return std::nullopt;
        scene.routing.insert(output, input);
    }
    // A scene that routes nothing is refused, so a missing or empty "routing" object fails the
    // whole scene.
    if (scene.routing.isEmpty())
        return std::nullopt;
    return scene;
}

// All or nothing: the first bad element ends the conversion. An element that is not an object
// becomes an empty object, which has no routing and is refused. An empty array gives an empty
// list, not nothing.
std::optional<QList<Scene>> ScenesFromJson(const QJsonArray& array)
{
    QList<Scene> scenes;
    for (const QJsonValue& value : array) {
        const auto scene = SceneFromJson(value.toObject());
        if (!scene)
            return std::nullopt;
        scenes << *scene;
    }
    return scenes;
}

QJsonArray ScenesToJson(const QList<Scene>& scenes)
{
    QJsonArray array;
    for (const Scene& scene : scenes)
        array.append(SceneToJson(scene));
    return array;
}

// Linear and case-insensitive, so "Stage" and "stage" are the same scene; -1 when there is none.
qsizetype IndexOf(const QList<Scene>& scenes, const QString& name)
{
    for (qsizetype i = 0; i < scenes.size(); ++i) {
        if (scenes[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The scenes of a matrix entry; one stored wrongly refuses them all, so that
// nothing is written over them.
std::optional<QList<Scene>> EntryScenes(const QJsonObject& matrix, QString& problem)
{
    // A missing or non-array "scenes" value gives an empty array and so an empty list without a
    // problem; only a bad element sets the problem.
    const auto scenes = ScenesFromJson(matrix.value(QStringLiteral("scenes")).toArray());
    if (!scenes)
        problem = QStringLiteral("the stored scenes are damaged; they are left as they are");
    return scenes;
}
} // namespace

// Keys are written in the output form of PortKey, which SceneFromJson reads back through
// OutputOfLetter.
QJsonObject SceneToJson(const Scene& scene)
{
    QJsonObject routing;
    for (auto it = scene.routing.begin(); it != scene.routing.end(); ++it)
        routing.insert(PortKey(false, it.key()), it.value());
    return QJsonObject{{"name", scene.name}, {"routing", routing}};
}

QString SceneNameProblem(const QString& name)
{
    return NameProblem(name, QStringLiteral("a scene name"));
}

// `problem` carries one of two reasons: the store's own when the entry cannot be read, else the
// damaged-scenes text.
std::optional<QList<Scene>> SceneBook::Scenes(QString& problem) const
{
    const auto matrix = store_.Matrix(link_, problem);
    if (!matrix)
        return std::nullopt;
    return EntryScenes(*matrix, problem);
}

// The name is checked first so that its own reason is reported. Then the scene goes through JSON
// and back, so any scene stored here can be read by Scenes later. An empty routing or a port
// outside 1..kMostPorts fails with the A..H text and does not damage the stored array.
bool SceneBook::Save(const Scene& scene, QString& problem)
{
    if (problem = SceneNameProblem(scene.name); !problem.isEmpty())
        return false;
    // What could not be read back is no scene.
    if (!SceneFromJson(SceneToJson(scene))) {
        problem = QStringLiteral("a scene routes outputs A..H to inputs 1..8");
        return false;
    }
    return UpdateScenes(
        [&](QList<Scene>& scenes) {
            // Saving under an existing name written in another case replaces that scene, and the
            // stored name takes the new spelling.
            const qsizetype index = IndexOf(scenes, scene.name);
            if (index >= 0)
                scenes[index] = scene;
            else
                scenes.append(scene);
            return true;
        },
        problem);
}

bool SceneBook::UpdateScenes(const std::function<bool(QList<Scene>& scenes)>& change,
                             QString& problem)
{
    // The scenes are parsed from the matrix object the store hands to the callback, not from an
    // earlier Scenes call. A false return from the callback leaves the entry as it was.
    return store_.Update(
        link_,
        [&](QJsonObject& matrix) {
            auto scenes = EntryScenes(matrix, problem);
            if (!scenes || !change(*scenes))
                return false;
            matrix.insert(QStringLiteral("scenes"), ScenesToJson(*scenes));
            return true;
        },
        problem);
}

bool SceneBook::Delete(const QString& name, QString& problem)
{
    return UpdateScenes(
        [&](QList<Scene>& scenes) {
            const qsizetype index = IndexOf(scenes, name);
            // An unknown name is reported and nothing is written; the call does not quietly
            // succeed.
            if (index < 0) {
                problem = QStringLiteral("there is no scene '%1'").arg(name);
                return false;
            }
            scenes.removeAt(index);
            return true;
        },
        problem);
}

bool SceneBook::Rename(const QString& name, const QString& newName, QString& problem)
{
    if (problem = SceneNameProblem(newName); !problem.isEmpty())
        return false;
    return UpdateScenes(
        [&](QList<Scene>& scenes) {
            const qsizetype index = IndexOf(scenes, name);
            // A change of case alone finds the same scene in both lookups, so taken == index. For
            // example, renaming "stage" to "Stage" is allowed and only changes the spelling.
            const qsizetype taken = IndexOf(scenes, newName);
            if (index < 0) {
                problem = QStringLiteral("there is no scene '%1'").arg(name);
                return false;
            }
            if (taken >= 0 && taken != index) {
                problem = QStringLiteral("there is a scene '%1' already").arg(newName);
                return false;
            }
            scenes[index].name = newName;
            return true;
        },
        problem);
}

// Refuses when the stored scenes are damaged, but then writes the stored array as it is rather
// than converting it again. The names go through NamesFromJson and NamesToJson, so only what those
// accept reaches the file.
bool SceneBook::Export(const QString& path, QString& problem) const
{
    const auto matrix = store_.Matrix(link_, problem);
    if (!matrix || !EntryScenes(*matrix, problem))
        return false;
    const QJsonObject file{
        {"version", kExportVersion},
        {"scenes", matrix->value(QStringLiteral("scenes")).toArray()},
        {"names", NamesToJson(NamesFromJson(matrix->value(QStringLiteral("names")).toObject()))}};
    return WriteWholeFile(path, QJsonDocument(file).toJson(QJsonDocument::Indented), problem);
}

std::optional<QStringList> SceneBook::Import(const QString& path, bool replace, QString& problem,
                                             bool* clashed)
{
    // Cleared first, so the caller sees false for every failure other than a clash.
    if (clashed)
        *clashed = false;
    // The size comes from the file's status, not from the bytes read, so a larger file is caught
    // below. For example, a 5 MiB file has size 5242880, which is more than 4194304, and is
    // refused with "(4 MiB)".
    const RegularFile in = ReadRegularFile(path, kMaxSceneFileBytes + 1);
    if (!in.problem.isEmpty()) {
        problem = QStringLiteral("%1 cannot be read: %2").arg(path, in.problem);
        return std::nullopt;
    }
    if (in.size > kMaxSceneFileBytes) {
        problem = QStringLiteral("%1 is larger than a scene file can be (%2 MiB)")
                      .arg(path)
                      .arg(kMaxSceneFileBytes / (1024 * 1024));
        return std::nullopt;
    }
    // Bytes that are not JSON, or a top-level array, give an empty object whose version reads as
    // -1.
    const QJsonObject file = QJsonDocument::fromJson(in.bytes).object();
    const int version = file.value(QStringLiteral("version")).toInt(-1);
    // A newer version gets its own message. A missing, zero or negative version falls into the
    // damaged-file message below.
    if (version > kExportVersion) {
        problem = NewerFileProblem(path, version, kExportVersion);
        return std::nullopt;
    }
    const auto imported = ScenesFromJson(file.value(QStringLiteral("scenes")).toArray());
    // The isArray test is needed because a missing "scenes" converts to an empty array, which
    // ScenesFromJson accepts.
    if (version < 1 || !file.value(QStringLiteral("scenes")).isArray() || !imported) {
        problem = QStringLiteral("%1 is not a scene file, or it is damaged").arg(path);
        return std::nullopt;
    }
    const PortNames names = NamesFromJson(file.value(QStringLiteral("names")).toObject());
    QStringList taken;
    // The clash checks and the merge both run in one Update callback, against the entry as stored
    // at that moment.
    const bool written = store_.Update(
        link_,
        [&](QJsonObject& matrix) {
            auto scenes = EntryScenes(matrix, problem);
            if (!scenes)
                return false;
            // Each scene found by its name at once: a large file takes as
            // long as it is long.
            QHash<QString, qsizetype> stored;
            // If two stored names are equal after case folding, the hash keeps the later index.
            for (qsizetype i = 0; i < scenes->size(); ++i)
                stored.insert((*scenes)[i].name.toCaseFolded(), i);
            PortNames current = NamesFromJson(matrix.value(QStringLiteral("names")).toObject());
            QStringList clashes;
            for (const Scene& scene : *imported) {
                const qsizetype index = stored.value(scene.name.toCaseFolded(), -1);
                // Only a different routing under the same folded name is a clash. A scene with
                // identical routing is overwritten below without being reported, for example
                // taking the file's spelling of its name.
                if (index >= 0 && (*scenes)[index].routing != scene.routing)
                    clashes << QStringLiteral("scene '%1'").arg(scene.name);
            }
            // Names are merged into `current` while they are compared. A port already named
            // differently is a clash; a port not yet named is taken without notice.
            for (const bool input : {true, false}) {
                const auto& theirs = input ? names.inputs : names.outputs;
                auto& ours = input ? current.inputs : current.outputs;
                for (auto it = theirs.begin(); it != theirs.end(); ++it) {
                    if (ours.contains(it.key()) && ours.value(it.key()) != it.value())
                        clashes << QStringLiteral("the name of %1 %2")
                                       .arg(input ? QStringLiteral("input")
                                                  : QStringLiteral("output"),
                                            PortKey(input, it.key()));
                    ours.insert(it.key(), it.value());
                }
            }
            // Returning false writes nothing, so the name merges already made in `current` are
            // dropped too.
            if (!clashes.isEmpty() && !replace) {
                if (clashed)
                    *clashed = true;
                problem = QStringLiteral("importing would replace %1")
                              .arg(clashes.join(QStringLiteral(", ")));
                return false;
            }
            // If the file holds the same name twice, the second copy finds the index the first was
            // given in `stored` and replaces it. The last one is kept, but `taken` lists the name
            // twice.
            for (const Scene& scene : *imported) {
                const qsizetype index = stored.value(scene.name.toCaseFolded(), -1);
                if (index >= 0) {
                    (*scenes)[index] = scene;
                } else {
                    stored.insert(scene.name.toCaseFolded(), scenes->size());
                    scenes->append(scene);
                }
                taken << scene.name;
            }
            matrix.insert(QStringLiteral("scenes"), ScenesToJson(*scenes));
            matrix.insert(QStringLiteral("names"), NamesToJson(current));
            return true;
        },
        problem);
    // The list is returned only when the store wrote. Otherwise `problem` holds the reason, from
    // the callback or from Update.
    return written ? std::optional(taken) : std::nullopt;
}
