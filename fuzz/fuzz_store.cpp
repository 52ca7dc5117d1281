// Any file in the store's place, and any file given to a scene import, is
// read as names, scenes, matrices and a size, or refused with a reason;
// never taken half, never written over when refused.
#include "FuzzCheck.h"
#include "MatrixStore.h"
#include "SceneBook.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("matrices.json"));
    const QString imported = dir.filePath(QStringLiteral("scenes.json"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QString& file : {path, imported}) {
        QFile out(file);
        Check(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    }
    const QString link = QStringLiteral("tcp:127.0.0.1");
    MatrixStore store(path);
    QString problem;
    const auto matrices = store.Matrices(problem);
    Check(matrices.has_value() == problem.isEmpty());
    if (const auto names = store.Names(link, problem)) {
        for (const auto* side : {&names->inputs, &names->outputs}) {
            for (auto it = side->begin(); it != side->end(); ++it)
                Check(it.key() >= 1 && it.key() <= 8 && PortNameProblem(it.value()).isEmpty());
        }
    }
    if (const auto known = store.Size(link))
        Check(known->IsValid());
    SceneBook book(store, link);
    problem.clear();
    if (const auto scenes = book.Scenes(problem)) {
        for (const Scene& scene : *scenes)
            Check(SceneNameProblem(scene.name).isEmpty() && !scene.routing.isEmpty());
    }
    // An import into a store it cannot read leaves that store as it was.
    problem.clear();
    const bool readable = store.Matrices(problem).has_value();
    book.Import(imported, true, problem);
    if (!readable) {
        QFile kept(path);
        Check(kept.open(QIODevice::ReadOnly) && kept.readAll() == bytes);
    }
    return 0;
}
