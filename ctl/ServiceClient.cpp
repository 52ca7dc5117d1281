#include "ServiceClient.h"

#include "CtlOutcomes.h"

#include <QCoreApplication>
#include <QLibrary>

int RunThroughService(const CtlRequest& request)
{
    using Entry = int (*)(const CtlRequest*);
    const QString folder = QCoreApplication::applicationDirPath();
    QString problem;
    for (const QString& path :
         {folder + QStringLiteral("/matrixctl-service.so"),
          folder + QStringLiteral("/../lib/matrix-controller/matrixctl-service.so")}) {
        QLibrary module(path);
        if (const auto entry =
                reinterpret_cast<Entry>(module.resolve("MatrixctlRunServiceCommand")))
            return entry(&request);
        if (problem.isEmpty())
            problem = module.errorString();
    }
    return ReportFailure(request.json, kNoLink,
                         QStringLiteral("the service client cannot be loaded: %1").arg(problem));
}
