/*
 * Turns a word typed for a port into a port number of the given matrix size. A number for inputs,
 * or a letter for outputs, is tried first; then the word is matched against the port names in any
 * case. A failure says what would have been accepted.
 */
#include "PortResolution.h"

#include <QStringList>

namespace {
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
    // Limits the result to 1..8 whatever the size, so "9" or "I" gives 0.
    return port >= 1 && port <= MatrixSize::kMostPorts ? port : 0;
}
} // namespace

QString SideText(bool input)
{
    return input ? QStringLiteral("input") : QStringLiteral("output");
}

int ResolvePort(const QString& word, bool input, const PortNames& names, const MatrixSize& size,
                QString& problem)
{
    // Port 0, and a port beyond the size, fail Holds and fall through to the names.
    if (const int port = PortOfText(word, input); size.Holds(input, port))
        return port;
    const QMap<int, QString>& side = input ? names.inputs : names.outputs;
    QList<int> matches;
    for (auto it = side.begin(); it != side.end(); ++it) {
        // Names of ports beyond the size are ignored. Two ports carrying the same name in any case
        // give two matches and the ambiguity message, which names the first two.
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
