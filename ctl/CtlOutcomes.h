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

// A port as JSON shows it: an input a number, an output its letter.
QJsonValue PortJson(bool input, int port);
// An input, or 0 for "all".
QJsonValue TargetJson(int input);

// What `names` prints when no port has a name.
QString NoNamesLine();

// Every error of matrixctl reads alike: one line, lower-case, "matrixctl: ".
QString CtlErrorLine(const QString& why);

// The word a script reads for an exit code when no outcome names it better:
// "bad-usage", "link-down", "standby", "failed".
QString ErrorWordOf(int exitCode);

// Says why a command failed: the error line on standard error and, with
// --json, {"ok": false, "error": WORD, "message": TEXT} on standard output,
// so that a script reading the output has something to read. Returns
// `exitCode`.
int ReportFailure(bool json, int exitCode, const QString& why, const QString& word = {});
