/*
 * Runs the matrixctl binary at the build-time path MATRIXCTL_PATH with the given arguments and
 * environment. It waits up to timeoutMs and returns the exit code and captured output.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

// One matrixctl run: its exit code and what it printed.
struct CtlResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline CtlResult
RunCtl(const QStringList& arguments, int timeoutMs = 30000,
       const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(MATRIXCTL_PATH), arguments);
    process.waitForFinished(timeoutMs);
    // A crashed run reports -1 instead of the exit code.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}
