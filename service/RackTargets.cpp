/*
 * Checks and makes up the names that matrices go by, and reads the matrices off the service's
 * command line. ReadRackTargets walks the arguments once, keeping beside each matrix whether it
 * has had its --name yet. It then checks every pair of names for a clash.
 */
#include "RackTargets.h"

#include "MatrixStore.h"
#include "MqttOptions.h"

#include <QRegularExpression>

bool IsMatrixName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return plain.match(name).hasMatch();
}

QString DefaultMatrixName(const ServiceTarget& target)
{
    return TopicLevel(MatrixStore::LinkKey(target.transport == Transport::Tcp, target.where));
}

std::optional<QList<NamedTarget>>
ReadRackTargets(const QStringList& arguments, const QSet<QString>& valueOptions, QString& problem)
{
    QList<NamedTarget> matrices;
    QList<bool> named;
    // Index 0, the program, is skipped, as is any argument without "--"; this covers values
    // already taken.
    for (qsizetype at = 1; at < arguments.size(); ++at) {
        QString option = arguments[at];
        if (!option.startsWith(QStringLiteral("--")))
            continue;
        option = option.mid(2);
        QString value;
        if (const qsizetype equals = option.indexOf(QLatin1Char('=')); equals >= 0) {
            value = option.mid(equals + 1);
            option = option.left(equals);
        } else if (valueOptions.contains(option) && at + 1 < arguments.size()) {
            value = arguments[++at];
        }
        if (option == QStringLiteral("serial") || option == QStringLiteral("tcp")) {
            const ServiceTarget target{
                option == QStringLiteral("tcp") ? Transport::Tcp : Transport::Serial, value};
            matrices.append({DefaultMatrixName(target), target});
            named.append(false);
        } else if (option == QStringLiteral("matrix")) {
            const auto link = MatrixStore(MatrixStore::DefaultPath()).LinkOfName(value, problem);
            if (!link)
                return std::nullopt;
            // A remembered link reading "tcp:..." is TCP and any other link is serial; section()
            // keeps everything after the first ':'.
            const bool isTcp = link->startsWith(QStringLiteral("tcp:"));
            const ServiceTarget target{isTcp ? Transport::Tcp : Transport::Serial,
                                       link->section(QLatin1Char(':'), 1)};
            matrices.append({IsMatrixName(value) ? value : DefaultMatrixName(target), target});
            named.append(false);
        } else if (option == QStringLiteral("name")) {
            // So a --name before any matrix, or a second --name for the same matrix, is refused.
            if (matrices.isEmpty() || named.constLast()) {
                problem = QStringLiteral("--name %1 names no matrix: give it after the "
                                         "--serial, --tcp or --matrix it names")
                              .arg(value);
                return std::nullopt;
            }
            if (!IsMatrixName(value)) {
                problem = QStringLiteral("--name takes letters, digits, '-' and '_' (1 to 64), "
                                         "not '%1'")
                              .arg(value);
                return std::nullopt;
            }
            matrices.last().name = value;
            named.last() = true;
        }
    }
    for (qsizetype i = 0; i < matrices.size(); ++i) {
        for (qsizetype j = 0; j < i; ++j) {
            if (matrices[i].name == matrices[j].name) {
                problem = QStringLiteral("two matrices are called '%1': give each its own --name")
                              .arg(matrices[i].name);
                return std::nullopt;
            }
        }
    }
    return matrices;
}
