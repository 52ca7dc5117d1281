#pragma once

#include "Outcome.h"

#include <QJsonValue>
#include <QString>

// Exit codes of matrixctl.
enum CtlExit { kDone = 0, kRefusedOrTimedOut = 1, kBadUsage = 2, kNoLink = 3, kStandbyExit = 4 };

// The one place where an operation's outcome becomes matrixctl's exit code.
int ExitCodeOf(OutcomeKind kind);

// Why an operation failed, as matrixctl says it; `peer` names the matrix.
QString ProblemOf(const Outcome& outcome, const QString& peer);

// What a command read or did on standard output: `value` as one line of
// JSON with --json, else `text`.
void PrintResult(bool json, const QJsonValue& value, const QString& text);
