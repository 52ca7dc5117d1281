// Any method, path and body a client sends to the service's API is read as
// a request or refused with a reason; a routing body gives only ports of the
// matrix, each resolved, or nothing with a reason.
#include "ApiRequest.h"
#include "FuzzCheck.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    static const QByteArray kMethods[] = {"GET", "PUT", "POST", "DELETE"};
    const QByteArray method = kMethods[data[0] % 4];
    const LineAndRest input = ReadLineAndRest(data + 1, size - 1);
    const MatrixSize& matrix = input.matrix;
    const QString& path = input.line;
    const QByteArray& body = input.rest;

    QString problem;
    const auto request = ParseApiRequest(method, path, body, problem);
    Check(request.has_value() == problem.isEmpty());
    if (!request)
        return 0;
    const auto changes = RoutingChanges(request->body, FuzzPortNames(), matrix, problem);
    Check(changes.isEmpty() != problem.isEmpty());
    for (const auto& [output, port] : changes)
        Check(matrix.Holds(false, output) && matrix.Holds(true, port));
    return 0;
}
