/*
 * Each outcome kind maps to the one word programs read; Done reads as "none".
 */
#include "Outcome.h"

QString OutcomeWord(OutcomeKind kind)
{
    switch (kind) {
    case OutcomeKind::Done:
        return QStringLiteral("none");
    case OutcomeKind::TimedOut:
        return QStringLiteral("no-answer");
    case OutcomeKind::Refused:
        return QStringLiteral("refused");
    case OutcomeKind::LinkDown:
        return QStringLiteral("link-down");
    case OutcomeKind::Standby:
        return QStringLiteral("standby");
    case OutcomeKind::Busy:
        return QStringLiteral("busy");
    case OutcomeKind::InvalidInput:
        return QStringLiteral("bad-input");
    case OutcomeKind::QueueTimedOut:
        return QStringLiteral("queue-timeout");
    }
    // This line is reached only for a value outside the listed kinds.
    return QStringLiteral("failed");
}
