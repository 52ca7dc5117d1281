// Any method, path and body a client sends to the service's API is read as
// a request or refused with a reason; a routing body gives only ports of the
// matrix, each resolved, or nothing with a reason.
#include "ApiRequest.h"
#include "FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    static const QByteArray kMethods[] = {"GET", "PUT", "POST", "DELETE"};
    const QByteArray method = kMethods[data[0] % 4];
    // The matrix: 1..8 inputs and outputs.
    const MatrixSize matrix{data[1] % 8 + 1, data[1] / 8 % 8 + 1};
    const QByteArray rest(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    const qsizetype split = rest.indexOf('\n');
    const QString path = QString::fromUtf8(split < 0 ? rest : rest.left(split));
    const QByteArray body = split < 0 ? QByteArray() : rest.mid(split + 1);

    QString problem;
    const auto request = ParseApiRequest(method, path, body, problem);
    Check(request.has_value() == problem.isEmpty());
    if (!request)
        return 0;
    PortNames names;
    names.inputs = {{1, QStringLiteral("Blu-ray")}, {2, QStringLiteral("blu-ray")}};
    names.outputs = {{2, QStringLiteral("Projector")}, {8, QStringLiteral("Stage")}};
    const auto changes = RoutingChanges(request->body, names, matrix, problem);
    Check(changes.isEmpty() != problem.isEmpty());
    for (const auto& [output, input] : changes)
        Check(matrix.Holds(false, output) && matrix.Holds(true, input));
    return 0;
}
