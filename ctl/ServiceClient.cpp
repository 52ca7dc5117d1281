/*
 * Runs a --service request by building the command's ServiceCall and handing it to the separately
 * built service module, found at run time through QLibrary. A command whose words do not suit the
 * service fails as bad usage before any module is loaded.
 */
#include "ServiceClient.h"

#include "CtlCommands.h"
#include "CtlOutcomes.h"

#include <QCoreApplication>
#include <QLibrary>

int RunThroughService(const CtlRequest& request)
{
    // Dereferenced without a check, so request.command must name an entry of the command table
    // that has a service builder.
    const CtlCommand& command = *FindCtlCommand(request.command);
    const auto call = command.service(request);
    if (!call)
        return ReportFailure(
            request.json, kBadUsage,
            QStringLiteral("%1 does not take these words through a service; see %1 --help")
                .arg(request.command));
    using Entry = int (*)(const CtlRequest*, const ServiceCall*);
    const QString folder = QCoreApplication::applicationDirPath();
    QString problem;
    // The folder beside matrixctl is tried before the installed one; the first path whose entry
    // resolves runs the call.
    for (const QString& path :
         {folder + QStringLiteral("/matrixctl-service.so"),
          folder + QStringLiteral("/../lib/matrix-controller/matrixctl-service.so")}) {
        QLibrary module(path);
        if (const auto entry =
                reinterpret_cast<Entry>(module.resolve("MatrixctlRunServiceCommand")))
            return entry(&request, &*call);
        // Only the first load error is kept for the report.
        if (problem.isEmpty())
            problem = module.errorString();
    }
    return ReportFailure(request.json, kNoLink,
                         QStringLiteral("the service client cannot be loaded: %1").arg(problem));
}
