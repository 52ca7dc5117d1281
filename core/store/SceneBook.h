#pragma once

#include "MatrixStore.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

// A named routing of every output: output k (1..8) -> input.
struct Scene {
    QString name;
    QMap<int, int> routing;
};

// The scenes of one matrix in the store, and their export to a file of
// their own, with the port names, that another installation imports.
class SceneBook {
public:
    static constexpr int kExportVersion = 1;

    SceneBook(MatrixStore& store, QString link) : store_(store), link_(std::move(link)) {}

    // Nothing, with `problem` said, when the store cannot be read.
    std::optional<QList<Scene>> Scenes(QString& problem) const;
    // Keeps `scene`, in place of one of the same name.
    bool Save(const Scene& scene, QString& problem);
    bool Delete(const QString& name, QString& problem);
    bool Rename(const QString& name, const QString& newName, QString& problem);
    // Writes the scenes and names to `path`, replacing it whole.
    bool Export(const QString& path, QString& problem) const;
    // Takes the scenes and names of an exported file. A scene or name that
    // would replace one of another content is refused, the whole import with
    // it, unless `replace`; `clashed`, when given, tells that refusal from
    // the others. Only a regular file of at most kMaxSceneFileBytes is read.
    // Returns the scenes taken.
    static constexpr qint64 kMaxSceneFileBytes = 4 * 1024 * 1024;
    std::optional<QStringList> Import(const QString& path, bool replace, QString& problem,
                                      bool* clashed = nullptr);

private:
    // Lets `change` edit the scenes under the store's lock; nothing is
    // written when it says no, or when the stored scenes are damaged.
    bool UpdateScenes(const std::function<bool(QList<Scene>& scenes)>& change, QString& problem);

    MatrixStore& store_;
    QString link_;
};

// A scene as files hold it: {"name": ..., "routing": {"A": 1, ...}}.
QJsonObject SceneToJson(const Scene& scene);

// Why `name` cannot name a scene: empty when it can.
QString SceneNameProblem(const QString& name);
