#include "CtlMatrices.h"
#include "CtlNames.h"
#include "CtlRequest.h"
#include "CtlRunner.h"
#include "CtlScenes.h"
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
    if (!parsed.request) {
        if (!parsed.problem.isEmpty())
            return ReportFailure(parsed.json, parsed.exitCode, parsed.problem);
        QTextStream(stdout) << parsed.output;
        return parsed.exitCode;
    }
    if (!parsed.request->serviceUrl.isEmpty())
        return RunThroughService(*parsed.request);
    const QString command = parsed.request->command;
    if (IsStoreCommand(command)) {
        MatrixStore store(MatrixStore::DefaultPath());
        if (command.startsWith(QStringLiteral("scene")))
            return RunSceneCommand(*parsed.request, store);
        if (command.startsWith(QStringLiteral("matrix")))
            return RunMatrixCommand(*parsed.request, store);
        return RunNameCommand(*parsed.request, store);
    }
    if (parsed.request->trace)
        EnableTrace();
    CtlRunner runner(*parsed.request);
    return runner.Run();
}
