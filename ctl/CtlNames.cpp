#include "CtlNames.h"

#include "PortLetters.h"

#include <QJsonObject>
#include <QTextStream>

namespace {
constexpr int kPorts = 4;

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

// The port's own letter or number.
int PortOfText(const QString& word, bool input)
{
    if (input) {
        bool ok = false;
        const int port = word.toInt(&ok);
        return ok && port >= 1 && port <= kPorts ? port : 0;
    }
    const int output = OutputOfLetter(word);
    return output >= 1 && output <= kPorts ? output : 0;
}
} // namespace

QString MatrixKey(const CtlRequest& request)
{
    return request.tcpAddress.isEmpty() ? MatrixStore::LinkKey(false, request.serialPath)
                                        : MatrixStore::LinkKey(true, request.tcpAddress);
}

int ResolvePort(const QString& word, bool input, const PortNames& names, QString& problem)
{
    if (const int port = PortOfText(word, input))
        return port;
    const QMap<int, QString>& side = input ? names.inputs : names.outputs;
    QList<int> matches;
    for (auto it = side.begin(); it != side.end(); ++it) {
        if (it.key() <= kPorts && it.value().compare(word, Qt::CaseInsensitive) == 0)
            matches << it.key();
    }
    if (matches.size() == 1)
        return matches[0];
    const QString range = input ? QStringLiteral("1..4") : QStringLiteral("A..D");
    problem = matches.isEmpty()
                  ? QStringLiteral("no %1 is called '%2'; %3 or a name (%4)")
                        .arg(SideText(input), word, range, KnownNames(input, names))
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
