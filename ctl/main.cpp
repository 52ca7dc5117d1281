/*
 * Parses the arguments, then takes exactly one of three paths in order: a service URL goes through
 * the service module, a command with a store handler changes the local store without opening a
 * link, and any other command runs through CtlRunner. Tracing is only turned on for that last
 * path.
 */
#include "CtlCommands.h"
#include "CtlRequest.h"
#include "CtlRunner.h"
#include "ServiceClient.h"
#include "Trace.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("matrixctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MATRIX_VERSION));
    const CtlParse parsed = ParseCtlArguments(QCoreApplication::arguments());
    // No request means help or version text to print, or a problem to report, each with the
    // parser's exit code.
    if (!parsed.request) {
        if (!parsed.problem.isEmpty())
            return ReportFailure(parsed.json, parsed.exitCode, parsed.problem);
        QTextStream(stdout) << parsed.output;
        return parsed.exitCode;
    }
    if (!parsed.request->serviceUrl.isEmpty())
        return RunThroughService(*parsed.request);
    const CtlCommand& command = *FindCtlCommand(parsed.request->command);
    if (command.store) {
        MatrixStore store(MatrixStore::DefaultPath());
        return command.store(*parsed.request, store);
    }
    if (parsed.request->trace)
        EnableTrace();
    CtlRunner runner(*parsed.request);
    return runner.Run();
}
