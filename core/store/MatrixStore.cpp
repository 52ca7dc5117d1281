/*
 * Keeps the remembered matrices in one JSON document, a version plus a "matrices" array with one
 * entry per link. Read gives a fresh root, a default one when there is no file, and refuses
 * damaged or newer files. Matrix and Matrices look entries up by link. Every write goes through
 * Update: it takes a lock file, reads again, lets a callback change one entry, and writes the
 * whole document back. Name rules and the JSON form of port names sit alongside.
 */
#include "MatrixStore.h"

#include "PortLetters.h"
#include "WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QStandardPaths>

namespace {
constexpr int kMaxNameLength = 40;
// A program that holds the lock longer than this has died.
constexpr int kStaleLockMs = 10000;

// The entry of `link` in the matrices array; -1 when there is none.
qsizetype IndexOf(const QJsonArray& matrices, const QString& link)
{
    // A linear search; the first entry with this link wins.
    for (qsizetype i = 0; i < matrices.size(); ++i) {
        if (matrices[i].toObject().value(QStringLiteral("link")).toString() == link)
            return i;
    }
    return -1;
}

QMap<int, QString> NamesOf(const QJsonObject& side, bool input)
{
    QMap<int, QString> names;
    for (auto it = side.begin(); it != side.end(); ++it) {
        const QString key = it.key();
        // Input keys are numbers ("2") and output keys are letters ("C", or "c", both 3). A key
        // that parses to neither gives 0 and is dropped, as are ports past 8 and names that
        // PortNameProblem refuses, so bad hand-edited entries are skipped without notice.
        const int port = input ? key.toInt() : OutputOfLetter(key);
        const QString name = it.value().toString();
        if (port >= 1 && port <= MatrixSize::kMostPorts && PortNameProblem(name).isEmpty())
            names.insert(port, name);
    }
    return names;
}
} // namespace

QString MatrixStore::DefaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/matrix-controller/matrices.json");
}

QString NewerFileProblem(const QString& path, int version, int readable)
{
    // Example: "… (file format 2, this program reads 1)".
    return QStringLiteral("%1 was written by a newer version (file format %2, this program "
                          "reads %3)")
        .arg(path)
        .arg(version)
        .arg(readable);
}

QString NameProblem(const QString& name, const QString& what)
{
    // Comparing with the trimmed form catches spaces at either end, for example " TV".
    if (name.trimmed() != name || name.isEmpty())
        return QStringLiteral("%1 must not be empty or begin or end with a space").arg(what);
    // size() counts UTF-16 units, not characters as seen.
    if (name.size() > kMaxNameLength)
        return QStringLiteral("%1 has at most %2 characters").arg(what).arg(kMaxNameLength);
    for (const QChar c : name) {
        if (!c.isPrint())
            return QStringLiteral("%1 must not hold control characters").arg(what);
    }
    return {};
}

QString PortNameProblem(const QString& name)
{
    if (const QString problem = NameProblem(name, QStringLiteral("a name")); !problem.isEmpty())
        return problem;
    // A port's own letter or number stays its name on the command line.
    bool number = false;
    // "7" is refused, and so is "12", even though no port has that number. A single letter such as
    // "B" is refused too, while "B2" is accepted.
    name.toInt(&number);
    if (number || (name.size() == 1 && name[0].isLetter()))
        return QStringLiteral("'%1' would read as a port; names need more than a letter or "
                              "a number")
            .arg(name);
    return {};
}

std::optional<QJsonObject> MatrixStore::Read(QString& problem) const
{
    QFile file(path_);
    // A missing file reads as an empty version-1 document, so the first Update creates the file.
    if (!file.exists())
        return QJsonObject{{"version", kVersion}, {"matrices", QJsonArray{}}};
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("%1 cannot be read: %2").arg(path_, file.errorString());
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Neither invalid JSON nor a root that is not an object is ever overwritten: every write goes
    // through this read.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        problem = QStringLiteral("%1 is damaged (%2); it is left as it is")
                      .arg(path_, error.error != QJsonParseError::NoError
                                      ? error.errorString()
                                      : QStringLiteral("not an object"));
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    // A missing or non-integer version reads as -1 and is rejected as damaged below.
    const int version = root.value(QStringLiteral("version")).toInt(-1);
    // This is checked before the shape, so a newer file with a different layout gets the
    // newer-version message.
    if (version > kVersion) {
        problem =
            NewerFileProblem(path_, version, kVersion) + QStringLiteral("; it is left as it is");
        return std::nullopt;
    }
    if (version < 1 || !root.value(QStringLiteral("matrices")).isArray()) {
        problem = QStringLiteral("%1 is damaged (no version or matrices); it is left as it is")
                      .arg(path_);
        return std::nullopt;
    }
    return root;
}

std::optional<QJsonObject> MatrixStore::Matrix(const QString& link, QString& problem) const
{
    const auto root = Read(problem);
    if (!root)
        return std::nullopt;
    const QJsonArray matrices = root->value(QStringLiteral("matrices")).toArray();
    const qsizetype index = IndexOf(matrices, link);
    // An unknown link gives an empty object, not nothing, so callers can tell "not remembered"
    // from "unreadable".
    return index < 0 ? QJsonObject{} : matrices[index].toObject();
}

std::optional<QList<RememberedMatrix>> MatrixStore::Matrices(QString& problem) const
{
    const auto root = Read(problem);
    if (!root)
        return std::nullopt;
    QList<RememberedMatrix> matrices;
    for (const QJsonValue& value : root->value(QStringLiteral("matrices")).toArray()) {
        const QJsonObject matrix = value.toObject();
        const QString link = matrix.value(QStringLiteral("link")).toString();
        // Entries without a link are skipped; a missing name falls back to the link.
        if (link.isEmpty())
            continue;
        matrices.append({matrix.value(QStringLiteral("name")).toString(link), link,
                         matrix.value(QStringLiteral("mac")).toString()});
    }
    return matrices;
}

bool MatrixStore::Remember(const QString& link, const QString& mac, QString& problem)
{
    const auto known = Matrix(link, problem);
    if (!known)
        return false;
    // Nothing is written when the entry exists and the MAC is empty or already stored. Otherwise
    // Update creates or amends the entry.
    if (!known->isEmpty() && (mac.isEmpty() || known->value(QStringLiteral("mac")) == mac))
        return true;
    return Update(
        link,
        [&mac](QJsonObject& matrix) {
            if (!mac.isEmpty())
                matrix.insert(QStringLiteral("mac"), mac);
            return true;
        },
        problem);
}

bool MatrixStore::NameMatrix(const QString& link, const QString& name, QString& problem)
{
    // The assignment also clears `problem` when the name is acceptable.
    if (problem = NameProblem(name, QStringLiteral("a matrix name")); !problem.isEmpty())
        return false;
    const auto matrices = Matrices(problem);
    if (!matrices)
        return false;
    for (const RememberedMatrix& other : *matrices) {
        // The matrix may keep its own name in another case; a case-insensitive clash with any
        // other link refuses.
        if (other.link != link && other.name.compare(name, Qt::CaseInsensitive) == 0) {
            problem =
                QStringLiteral("the matrix at %1 is called %2 already").arg(other.link, other.name);
            return false;
        }
    }
    return Update(
        link,
        [&name](QJsonObject& matrix) {
            matrix.insert(QStringLiteral("name"), name);
            return true;
        },
        problem);
}

std::optional<QString> MatrixStore::LinkOfName(const QString& name, QString& problem) const
{
    const auto matrices = Matrices(problem);
    if (!matrices)
        return std::nullopt;
    QStringList known;
    for (const RememberedMatrix& matrix : *matrices) {
        // The first case-insensitive match wins. The names gathered so far only matter for the
        // message when nothing matches.
        if (matrix.name.compare(name, Qt::CaseInsensitive) == 0)
            return matrix.link;
        known << matrix.name;
    }
    problem = QStringLiteral("no matrix is called '%1' (%2)")
                  .arg(name, known.isEmpty() ? QStringLiteral("none remembered yet")
                                             : known.join(QStringLiteral(", ")));
    return std::nullopt;
}

std::optional<PortNames> MatrixStore::Names(const QString& link, QString& problem) const
{
    const auto matrix = Matrix(link, problem);
    if (!matrix)
        return std::nullopt;
    return NamesFromJson(matrix->value(QStringLiteral("names")).toObject());
}

std::optional<MatrixSize> MatrixStore::Size(const QString& link) const
{
    QString problem;
    const QJsonObject size =
        Matrix(link, problem).value_or(QJsonObject{}).value(QStringLiteral("size")).toObject();
    // Example: {"inputs":8,"outputs":4} gives 8x4; {"inputs":9,…} gives nothing.
    const MatrixSize read{size.value(QStringLiteral("inputs")).toInt(),
                          size.value(QStringLiteral("outputs")).toInt()};
    return read.IsValid() ? std::optional(read) : std::nullopt;
}

bool MatrixStore::RememberSize(const QString& link, MatrixSize size, QString& problem)
{
    return RememberField(link, QStringLiteral("size"),
                         QJsonObject{{"inputs", size.inputs}, {"outputs", size.outputs}}, problem);
}

QString MatrixStore::Model(const QString& link) const
{
    QString problem;
    return Matrix(link, problem).value_or(QJsonObject{}).value(QStringLiteral("model")).toString();
}

bool MatrixStore::RememberModel(const QString& link, const QString& model, QString& problem)
{
    return RememberField(link, QStringLiteral("model"), model, problem);
}

bool MatrixStore::RememberField(const QString& link, const QString& key, const QJsonValue& value,
                                QString& problem)
{
    // What the matrix said again is not written again.
    QString unread;
    // When this read fails, the comparison cannot hold, so Update runs and reports the read
    // problem itself.
    if (Matrix(link, unread).value_or(QJsonObject{}).value(key) == value)
        return true;
    return Update(
        link,
        [&key, &value](QJsonObject& matrix) {
            matrix.insert(key, value);
            return true;
        },
        problem);
}

PortNames NamesFromJson(const QJsonObject& names)
{
    // Inputs are keyed by numbers and outputs by letters, the same keys NamesToJson writes.
    return PortNames{NamesOf(names.value(QStringLiteral("inputs")).toObject(), true),
                     NamesOf(names.value(QStringLiteral("outputs")).toObject(), false)};
}

QJsonObject NamesToJson(const PortNames& names)
{
    QJsonObject inputs;
    QJsonObject outputs;
    for (auto it = names.inputs.begin(); it != names.inputs.end(); ++it)
        inputs.insert(PortKey(true, it.key()), it.value());
    for (auto it = names.outputs.begin(); it != names.outputs.end(); ++it)
        outputs.insert(PortKey(false, it.key()), it.value());
    return QJsonObject{{"inputs", inputs}, {"outputs", outputs}};
}

bool MatrixStore::SetName(const QString& link, bool input, int port, const QString& name,
                          QString& problem)
{
    // An empty name means removal, so it skips the name rules.
    if (!name.isEmpty()) {
        if (problem = PortNameProblem(name); !problem.isEmpty())
            return false;
    }
    return Update(
        link,
        [&](QJsonObject& matrix) {
            // names and side are copies; only their insertion back below carries the change into
            // `matrix`.
            QJsonObject names = matrix.value(QStringLiteral("names")).toObject();
            const QString sideKey = input ? QStringLiteral("inputs") : QStringLiteral("outputs");
            QJsonObject side = names.value(sideKey).toObject();
            const QString key = PortKey(input, port);
            // One name names one port of a side, so that it picks the port.
            for (auto it = side.begin(); it != side.end(); ++it) {
                // The same name on another port of this side, in any case, refuses the change. The
                // port's own key may be renamed. `problem` is set through the reference capture,
                // and returning false stops Update before it writes.
                if (it.key() != key && !name.isEmpty() &&
                    it.value().toString().compare(name, Qt::CaseInsensitive) == 0) {
                    problem = QStringLiteral("%1 %2 is called %3 already")
                                  .arg(input ? QStringLiteral("input") : QStringLiteral("output"),
                                       it.key(), it.value().toString());
                    return false;
                }
            }
            // Removing a name that is absent is harmless, but an unknown link still gets a new
            // entry written.
            if (name.isEmpty())
                side.remove(key);
            else
                side.insert(key, name);
            names.insert(sideKey, side);
            matrix.insert(QStringLiteral("names"), names);
            return true;
        },
        problem);
}

bool MatrixStore::Update(const QString& link,
                         const std::function<bool(QJsonObject& matrix)>& change, QString& problem)
{
    // The folder has to exist before the lock file can be made beside the document.
    if (!QDir().mkpath(QFileInfo(path_).absolutePath())) {
        problem = QStringLiteral("cannot make the folder of %1").arg(path_);
        return false;
    }
    QLockFile lock(path_ + QStringLiteral(".lock"));
    // A lock file older than 10 s is taken over as stale, and tryLock waits up to 10 s for a live
    // one.
    lock.setStaleLockTime(kStaleLockMs);
    if (!lock.tryLock(kStaleLockMs)) {
        problem = QStringLiteral("%1 is held by another program").arg(path_);
        return false;
    }
    // Read again under the lock, so whatever another program wrote since any earlier read is kept.
    // The lock is released when `lock` leaves scope, on every return below.
    auto root = Read(problem);
    if (!root)
        return false;
    QJsonArray matrices = root->value(QStringLiteral("matrices")).toArray();
    qsizetype index = IndexOf(matrices, link);
    QJsonObject matrix =
        index >= 0 ? matrices[index].toObject() : QJsonObject{{"link", link}, {"name", link}};
    if (!change(matrix))
        return false;
    if (index >= 0)
        matrices[index] = matrix;
    else
        matrices.append(matrix);
    // Read admits only versions 1..kVersion, so this stamps the current format. Other keys of the
    // root are kept because the root was read whole.
    root->insert(QStringLiteral("version"), kVersion);
    root->insert(QStringLiteral("matrices"), matrices);
    return WriteWholeFile(path_, QJsonDocument(*root).toJson(QJsonDocument::Indented), problem);
}
