#pragma once

#include <QMetaType>
#include <QString>

// How one operation ended. Each operation ends in exactly one outcome; a value
// it read is told by its engine's own signals and accessors before.
enum class OutcomeKind {
    Done,
    TimedOut,      // no answer, though the request was sent again
    Refused,       // the matrix answered no
    LinkDown,      // the link could not carry the request, or was lost
    Standby,       // the matrix reported standby while it was asked
    Busy,          // an operation of the same kind is still running
    InvalidInput,  // nothing was sent: the request itself cannot be carried out
    QueueTimedOut, // nothing was sent: the request waited too long for its turn
};

// What the operator must do before an operation can reach the matrix; each
// front end words it for its own operator.
enum class LinkNeed {
    None,
    ComPort,       // connect a serial port
    TcpConnection, // connect over TCP
};

struct Outcome {
    OutcomeKind kind = OutcomeKind::Done;
    // Why it did not succeed, in one line; empty for Done.
    QString reason;
    // Timed out: the request went out again before it was given up.
    bool resent = false;
    // Timed out: what got no answer ("the beep setting"), for a front end's
    // own words.
    QString what = {};
    // Link down: what would bring the link up.
    LinkNeed need = LinkNeed::None;

    bool Succeeded() const { return kind == OutcomeKind::Done; }
};

// The outcome in one word, as programs read it: "no-answer", "link-down", ...
QString OutcomeWord(OutcomeKind kind);

Q_DECLARE_METATYPE(Outcome)
