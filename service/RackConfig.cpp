/*
 * Turns the rack's JSON file into a list of named matrices and back. ReadRackConfig reads at most
 * 1 MiB through ReadRegularFile and hands the bytes to ParseRackConfig, which refuses the whole
 * file at its first bad entry. WriteRackConfig first reads the file as it stands, so that
 * RackConfigJson can carry over keys the service does not use, and then replaces the file through
 * QSaveFile.
 */
#include "RackConfig.h"

#include "Ipv4Text.h"
#include "RegularFile.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {
constexpr qint64 kMostConfigBytes = 1 << 20;
} // namespace

std::optional<QList<NamedTarget>> ParseRackConfig(const QByteArray& json, QString& problem)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    const QJsonValue list = document.object().value("matrices");
    // A parse error leaves an empty document, so this one message covers bad JSON, a top level
    // that is not an object, and a missing or non-array "matrices".
    if (error.error != QJsonParseError::NoError || !list.isArray()) {
        problem = QStringLiteral("no {\"matrices\": [...]} in it");
        return std::nullopt;
    }
    if (list.toArray().size() > kMostMatrices) {
        problem = QStringLiteral("more than %1 matrices").arg(kMostMatrices);
        return std::nullopt;
    }
    QList<NamedTarget> matrices;
    for (const QJsonValue& each : list.toArray()) {
        const QJsonObject entry = each.toObject();
        const QString name = entry.value("name").toString();
        const QString tcp = entry.value("tcp").toString();
        const QString serial = entry.value("serial").toString();
        // Exactly one of "tcp" and "serial" must be non-empty: equal emptiness means both or
        // neither were given. An entry with only a name is refused, and a value that is not a
        // string reads as empty.
        if (!IsMatrixName(name) || tcp.isEmpty() == serial.isEmpty() ||
            (!tcp.isEmpty() && !IsDottedIpv4(tcp))) {
            problem = QStringLiteral("each matrix needs a \"name\" of letters, digits, '-' and "
                                     "'_', and \"serial\": PATH or \"tcp\": a dotted IPv4 address");
            return std::nullopt;
        }
        for (const NamedTarget& known : matrices) {
            if (known.name == name) {
                problem = QStringLiteral("two matrices are called '%1'").arg(name);
                return std::nullopt;
            }
        }
        matrices.append({name, ServiceTarget{tcp.isEmpty() ? Transport::Serial : Transport::Tcp,
                                             tcp.isEmpty() ? serial : tcp}});
    }
    return matrices;
}

QByteArray RackConfigJson(const QList<NamedTarget>& matrices, const QByteArray& earlier)
{
    // What the file held that this service does not know is kept: the
    // whole file's other keys, and each matrix's by its name.
    QJsonObject file = QJsonDocument::fromJson(earlier).object();
    // Entries are keyed by name, so if the old file named a matrix twice, the later entry's keys
    // are the ones kept. An empty or unparsable `earlier` gives an empty object, and the file
    // becomes just {"matrices": [...]}.
    QHash<QString, QJsonObject> before;
    for (const QJsonValue& each : file.value("matrices").toArray())
        before.insert(each.toObject().value("name").toString(), each.toObject());
    QJsonArray list;
    for (const NamedTarget& matrix : matrices) {
        QJsonObject entry = before.value(matrix.name);
        // Both link keys are removed before the current one is set, so a matrix moved from serial
        // to TCP keeps no "serial" key.
        entry.remove("serial");
        entry.remove("tcp");
        entry.insert("name", matrix.name);
        entry.insert(matrix.target.transport == Transport::Tcp ? "tcp" : "serial",
                     matrix.target.where);
        list.append(entry);
    }
    file.insert("matrices", list);
    return QJsonDocument(file).toJson();
}

std::optional<QList<NamedTarget>> ReadRackConfig(const QString& path, QString& problem)
{
    const RegularFile file = ReadRegularFile(path, kMostConfigBytes);
    if (!file.problem.isEmpty() || file.size > kMostConfigBytes) {
        problem =
            QStringLiteral("cannot read %1: %2")
                .arg(path, file.problem.isEmpty() ? QStringLiteral("too large") : file.problem);
        return std::nullopt;
    }
    const auto matrices = ParseRackConfig(file.bytes, problem);
    if (!matrices)
        problem = QStringLiteral("%1: %2").arg(path, problem);
    return matrices;
}

bool WriteRackConfig(const QString& path, const QList<NamedTarget>& matrices, QString& problem)
{
    // A link planted where the file is would have it written elsewhere.
    if (QFileInfo(path).isSymLink()) {
        problem =
            QStringLiteral("%1 is a symbolic link; the rack's file is not written through one")
                .arg(path);
        return false;
    }
    const RegularFile earlier = ReadRegularFile(path, kMostConfigBytes);
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and commit() puts it in place, so a failure at any step
    // leaves the old file as it was.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(RackConfigJson(matrices, earlier.bytes)) < 0 || !file.commit()) {
        problem = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}
