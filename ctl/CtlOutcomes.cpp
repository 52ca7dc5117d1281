/*
 * Turns the outcomes and failures of commands into matrixctl's exit codes, messages and printed
 * results. A command prints success through PrintResult. It prints failure through ReportFailure,
 * which writes the normalized line from CtlErrorLine to standard error and, with --json, also
 * writes a failure object to standard output. ErrorWordOf chooses that object's word when the
 * caller gives none.
 */
#include "CtlOutcomes.h"

#include "PortLetters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

int ExitCodeOf(OutcomeKind kind)
{
    switch (kind) {
    case OutcomeKind::Done:
        return kDone;
    case OutcomeKind::TimedOut:
    case OutcomeKind::Refused:
    case OutcomeKind::Busy:
    case OutcomeKind::QueueTimedOut:
        return kRefusedOrTimedOut;
    case OutcomeKind::LinkDown:
        return kNoLink;
    case OutcomeKind::Standby:
        return kStandbyExit;
    case OutcomeKind::InvalidInput:
        return kBadUsage;
    }
    // Reached only for a value that matches none of the listed enumerators.
    return kRefusedOrTimedOut;
}

QString ProblemOf(const Outcome& outcome, const QString& peer)
{
    switch (outcome.kind) {
    case OutcomeKind::TimedOut:
        // Broadcasts have no peer: the engine says what did not answer.
        if (peer.isEmpty())
            return outcome.reason;
        // A request that was sent a second time reports both tries instead of naming what went
        // unanswered.
        if (outcome.resent)
            return QStringLiteral("no reply from %1 after 2 tries").arg(peer);
        // Asked once, what went unanswered is named.
        return outcome.what.isEmpty()
                   ? QStringLiteral("no reply from %1").arg(peer)
                   : QStringLiteral("no reply from %1 to %2").arg(peer, outcome.what);
    case OutcomeKind::Standby:
        return QStringLiteral("the matrix at %1 is in standby").arg(peer);
    default:
        return outcome.reason;
    }
}

void PrintResult(bool json, const QJsonValue& value, const QString& text)
{
    QTextStream out(stdout);
    if (json)
        out << (value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject()))
                   .toJson(QJsonDocument::Compact)
            << "\n";
    else
        out << text;
}

QJsonValue PortJson(bool input, int port)
{
    return input ? QJsonValue(port) : QJsonValue(QString(OutputLetter(port)));
}

QJsonValue TargetJson(int input)
{
    return input == 0 ? QJsonValue(QStringLiteral("all")) : QJsonValue(input);
}

QString NoNamesLine()
{
    return QStringLiteral("no port of this matrix is named\n");
}

namespace {
// One line, lower-case at its start, without a closing full stop.
QString ErrorText(QString why)
{
    // Example: "  Link lost.  " becomes "link lost". simplified trims the text and collapses runs
    // of spaces, the loop drops every trailing full stop and exclamation mark, and the first
    // letter is lowered. Empty text stays empty.
    why = why.simplified();
    while (why.endsWith(QLatin1Char('.')) || why.endsWith(QLatin1Char('!')))
        why.chop(1);
    if (!why.isEmpty())
        why[0] = why[0].toLower();
    return why;
}
} // namespace

QString CtlErrorLine(const QString& why)
{
    return QStringLiteral("matrixctl: %1\n").arg(ErrorText(why));
}

QString ErrorWordOf(int exitCode)
{
    switch (exitCode) {
    case kBadUsage:
        return QStringLiteral("bad-usage");
    case kNoLink:
        return OutcomeWord(OutcomeKind::LinkDown);
    case kStandbyExit:
        return OutcomeWord(OutcomeKind::Standby);
    default:
        return QStringLiteral("failed");
    }
}

int ReportFailure(bool json, int exitCode, const QString& why, const QString& word)
{
    QTextStream(stderr) << CtlErrorLine(why);
    if (json)
        PrintResult(true,
                    QJsonObject{{"ok", false},
                                {"error", word.isEmpty() ? ErrorWordOf(exitCode) : word},
                                {"message", ErrorText(why)}},
                    {});
    return exitCode;
}
