#include "CtlNames.h"

#include "PortLetters.h"

#include <QJsonObject>
#include <QTextStream>

namespace {
QString SideText(bool input)
{
    return input ? QStringLiteral("input") : QStringLiteral("output");
}

// "1 Blu-ray, 3 Game", or "none named yet".
QString KnownNames(bool input, const PortNames& names)
{
    const QMap<int, QString>& side = input ? names.inputs : names.outputs;
    QStringList known;
    for (auto it = side.begin(); it != side.end(); ++it)
        known << PortKey(input, it.key()) + QLatin1Char(' ') + it.value();
    return known.isEmpty() ? QStringLiteral("none named yet") : known.join(QStringLiteral(", "));
}

// The port a letter or number gives, whatever the matrix; 0 for no port.
int PortOfText(const QString& word, bool input)
{
    int port = 0;
    if (input)
        port = word.toInt();
    else
        port = OutputOfLetter(word);
    return port >= 1 && port <= MatrixSize::kMostPorts ? port : 0;
}
} // namespace

MatrixSize KnownSize(const CtlRequest& request)
{
    return MatrixStore(MatrixStore::DefaultPath()).Size(MatrixKey(request)).value_or(MatrixSize{});
}

QString MatrixKey(const CtlRequest& request)
{
    return request.tcpAddress.isEmpty() ? MatrixStore::LinkKey(false, request.serialPath)
                                        : MatrixStore::LinkKey(true, request.tcpAddress);
}

int ResolvePort(const QString& word, bool input, const PortNames& names, const MatrixSize& size,
                QString& problem)
{
    if (const int port = PortOfText(word, input); size.Holds(input, port))
        return port;
    const QMap<int, QString>& side = input ? names.inputs : names.outputs;
    QList<int> matches;
    for (auto it = side.begin(); it != side.end(); ++it) {
        if (size.Holds(input, it.key()) && it.value().compare(word, Qt::CaseInsensitive) == 0)
            matches << it.key();
    }
    if (matches.size() == 1)
        return matches[0];
    // A port of a bigger matrix than this one is known to be.
    const QString beyond =
        PortOfText(word, input)
            ? QStringLiteral("; this matrix is %1 as far as known (matrixctl info reads its size)")
                  .arg(size.Text())
            : QString();
    problem =
        matches.isEmpty()
            ? QStringLiteral("no %1 is called '%2'; %3 or a name (%4)%5")
                  .arg(SideText(input), word, size.Range(input), KnownNames(input, names), beyond)
            : QStringLiteral("'%1' names %2s %3 and %4; give the %2 by its %5 (%6)")
                  .arg(word, SideText(input), PortKey(input, matches[0]),
                       PortKey(input, matches[1]),
                       input ? QStringLiteral("number") : QStringLiteral("letter"),
                       KnownNames(input, names));
    return 0;
}

int RunNameCommand(const CtlRequest& request, MatrixStore& store)
{
    const QString key = MatrixKey(request);
    QString problem;
    if (request.command == QStringLiteral("name") &&
        !store.SetName(key, request.nameInput, request.namePort, request.name, problem)) {
        QTextStream(stderr) << CtlErrorLine(problem);
        return kBadUsage;
    }
    const auto names = store.Names(key, problem);
    if (!names) {
        QTextStream(stderr) << CtlErrorLine(problem);
        return kBadUsage;
    }
    if (request.command == QStringLiteral("name")) {
        const QString port = PortKey(request.nameInput, request.namePort);
        PrintResult(
            request.json,
            QJsonObject{{"ok", true}, {SideText(request.nameInput), port}, {"name", request.name}},
            QStringLiteral("%1 %2 %3\n")
                .arg(SideText(request.nameInput), port,
                     request.name.isEmpty() ? QStringLiteral("(no name)") : request.name));
        return kDone;
    }
    QJsonObject inputs;
    QJsonObject outputs;
    QString lines;
    for (const bool input : {true, false}) {
        const QMap<int, QString>& side = input ? names->inputs : names->outputs;
        for (auto it = side.begin(); it != side.end(); ++it) {
            (input ? inputs : outputs).insert(PortKey(input, it.key()), it.value());
            lines += QStringLiteral("%1 %2 %3\n")
                         .arg(SideText(input), PortKey(input, it.key()), it.value());
        }
    }
    PrintResult(request.json, QJsonObject{{"inputs", inputs}, {"outputs", outputs}}, lines);
    return kDone;
}
