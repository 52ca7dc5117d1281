/*
 * Runs the two matrix commands that only read or change the local store. Each one asks MatrixStore
 * for a listing or a change, keyed by MatrixKey. A store problem becomes a bad-usage failure, and
 * a success is printed through PrintResult as JSON or as text.
 */
#include "CtlMatrices.h"

#include "CtlNames.h"

#include <QJsonArray>
#include <QJsonObject>

int RunMatrixName(const CtlRequest& request, MatrixStore& store)
{
    QString problem;
    if (!store.NameMatrix(MatrixKey(request), request.name, problem))
        return ReportFailure(request.json, kBadUsage, problem);
    PrintResult(request.json,
                QJsonObject{{"ok", true}, {"link", MatrixKey(request)}, {"name", request.name}},
                QStringLiteral("%1 is %2 now\n").arg(MatrixKey(request), request.name));
    return kDone;
}

int RunMatrixList(const CtlRequest& request, MatrixStore& store)
{
    QString problem;
    const auto matrices = store.Matrices(problem);
    if (!matrices)
        return ReportFailure(request.json, kBadUsage, problem);
    QJsonArray list;
    QString lines;
    // A matrix with no remembered MAC gets no mac field in JSON and no third column in text, so
    // both forms list the same entries with the same fields present.
    for (const RememberedMatrix& matrix : *matrices) {
        QJsonObject entry{{"name", matrix.name}, {"link", matrix.link}};
        if (!matrix.mac.isEmpty())
            entry.insert(QStringLiteral("mac"), matrix.mac);
        list.append(entry);
        lines += QStringLiteral("%1  %2%3\n")
                     .arg(matrix.name, matrix.link,
                          matrix.mac.isEmpty() ? QString() : QStringLiteral("  ") + matrix.mac);
    }
    PrintResult(request.json, list, lines);
    return kDone;
}
