#include "CtlOutcomes.h"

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
        return kRefusedOrTimedOut;
    case OutcomeKind::LinkDown:
        return kNoLink;
    case OutcomeKind::Standby:
        return kStandbyExit;
    case OutcomeKind::InvalidInput:
        return kBadUsage;
    }
    return kRefusedOrTimedOut;
}

QString ProblemOf(const Outcome& outcome, const QString& peer)
{
    switch (outcome.kind) {
    case OutcomeKind::TimedOut:
        // Broadcasts have no peer: the engine says what did not answer.
        if (peer.isEmpty())
            return outcome.reason;
        return outcome.resent ? QStringLiteral("no reply from %1 after 2 tries").arg(peer)
                              : QStringLiteral("no reply from %1").arg(peer);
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
