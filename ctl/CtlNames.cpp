/*
 * Derives a request's store key and remembered size, and runs the name and names commands against
 * MatrixStore without sending anything to the matrix. MatrixKey is the shared link between them:
 * the same key is used to read the size, set a name and list names.
 */
#include "CtlNames.h"

#include "PortLetters.h"
#include "PortResolution.h"

#include <QJsonObject>

MatrixSize KnownSize(const CtlRequest& request)
{
    // Opens the store at its default path on every call. A matrix the store has no size for gets a
    // default-constructed MatrixSize.
    return MatrixStore(MatrixStore::DefaultPath()).Size(MatrixKey(request)).value_or(MatrixSize{});
}

QString MatrixKey(const CtlRequest& request)
{
    // An empty tcpAddress selects the serial link, so a request that carries both a TCP address
    // and a serial path is keyed on TCP.
    return request.tcpAddress.isEmpty() ? MatrixStore::LinkKey(false, request.serialPath)
                                        : MatrixStore::LinkKey(true, request.tcpAddress);
}

int RunName(const CtlRequest& request, MatrixStore& store)
{
    QString problem;
    if (!store.SetName(MatrixKey(request), request.nameInput, request.namePort, request.name,
                       problem))
        return ReportFailure(request.json, kBadUsage, problem);
    const QString port = PortKey(request.nameInput, request.namePort);
    PrintResult(
        request.json,
        QJsonObject{{"ok", true},
                    {SideText(request.nameInput), PortJson(request.nameInput, request.namePort)},
                    {"name", request.name}},
        QStringLiteral("%1 %2 %3\n")
            .arg(SideText(request.nameInput), port,
                 request.name.isEmpty() ? QStringLiteral("(no name)") : request.name));
    return kDone;
}

int RunNames(const CtlRequest& request, MatrixStore& store)
{
    QString problem;
    const auto names = store.Names(MatrixKey(request), problem);
    if (!names)
        return ReportFailure(request.json, kBadUsage, problem);
    QJsonObject inputs;
    QJsonObject outputs;
    QString lines;
    // Inputs are walked first, then outputs, and QMap iterates each side in port order, so the
    // text lines come out grouped by side and sorted by port within it.
    for (const bool input : {true, false}) {
        const QMap<int, QString>& side = input ? names->inputs : names->outputs;
        for (auto it = side.begin(); it != side.end(); ++it) {
            (input ? inputs : outputs).insert(PortKey(input, it.key()), it.value());
            lines += QStringLiteral("%1 %2 %3\n")
                         .arg(SideText(input), PortKey(input, it.key()), it.value());
        }
    }
    // Said, not left blank: a script sees the command ran.
    if (lines.isEmpty())
        lines = NoNamesLine();
    PrintResult(request.json, QJsonObject{{"inputs", inputs}, {"outputs", outputs}}, lines);
    return kDone;
}
