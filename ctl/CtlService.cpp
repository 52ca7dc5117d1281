/*
 * Sends one ServiceCall to a matrix-service over HTTP and turns the answer into printed output and
 * an exit code. RunServiceCommand calls Fetch, which builds the URL, sends the body as compact
 * JSON with an optional bearer token, and blocks in a local event loop until the reply finishes. A
 * 200 answer goes through the call's print function to PrintResult. Any other answer is mapped to
 * an exit code by ExitCodeOf and reported by ReportFailure with the service's message and error
 * word. MatrixctlRunServiceCommand is the C-linkage entry through which the loaded module is
 * reached.
 */
#include "CtlService.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

namespace {
// Requests wait their turn at the service; a long queue is waited out.
constexpr int kServiceWaitMs = 120000;

// One answer from the service: its HTTP status, its JSON body (array or object), and the text that
// explains a failure.
struct ServiceReply {
    int status = 0; // 0: the service was not reached
    QJsonValue body;
    QString problem;
};

ServiceReply Fetch(const CtlRequest& request, const QByteArray& method, const QString& path,
                   const QJsonValue& body = QJsonValue::Undefined)
{
    QNetworkAccessManager network;
    QUrl url(request.serviceUrl);
    url.setPath(url.path().chopped(url.path().endsWith(QLatin1Char('/')) ? 1 : 0) +
                QStringLiteral("/api/v1/") +
                (request.serviceMatrix.isEmpty()
                     ? QString()
                     : QStringLiteral("matrices/%1/").arg(request.serviceMatrix)) +
                path);
    QNetworkRequest http(url);
    // A queue at the service can hold a request for a long time, so a transfer is only aborted
    // after it stalls for kServiceWaitMs (two minutes).
    http.setTransferTimeout(kServiceWaitMs);
    http.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!request.token.isEmpty())
        http.setRawHeader("Authorization", "Bearer " + request.token);
    // An undefined body sends no bytes; a value that is neither array nor object is sent as "{}",
    // because toObject() gives an empty object for it.
    const QByteArray bytes = body.isUndefined() ? QByteArray()
                             : body.isArray()
                                 ? QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact)
                                 : QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    // A custom request lets the call's own verb be sent as is, whether GET, PUT, POST or DELETE.
    QNetworkReply* reply = network.sendCustomRequest(http, method, bytes);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Blocks here until finished fires, which also happens on errors and timeouts, so the loop
    // always ends.
    loop.exec();
    ServiceReply result;
    // With no HTTP status, as when the connection fails, toInt() gives 0, which the rest of the
    // file reads as "not reached".
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonDocument json = QJsonDocument::fromJson(reply->readAll());
    // A body that is not JSON parses to a null document whose object() is empty, so body is then
    // {} and every field read from it is empty.
    result.body = json.isArray() ? QJsonValue(json.array()) : QJsonValue(json.object());
    // When reached, the problem is the service's "message" field, which may be empty;
    // RunServiceCommand then falls back to the bare status.
    result.problem = result.status == 0
                         ? QStringLiteral("cannot reach the service at %1: %2")
                               .arg(request.serviceUrl, reply->errorString())
                         : result.body.toObject().value(QStringLiteral("message")).toString();
    reply->deleteLater();
    return result;
}

// The exit code for how the service said the operation ended.
int ExitCodeOf(const ServiceReply& reply)
{
    if (reply.status == 200)
        return kDone;
    // The order of the tests matters: an unreached service or a "link-down" word gives kNoLink
    // first, and "standby" wins over the status range below, so a 4xx standby answer still gives
    // kStandbyExit.
    const QString error = reply.body.toObject().value(QStringLiteral("error")).toString();
    if (reply.status == 0 || error == QStringLiteral("link-down"))
        return kNoLink;
    if (error == QStringLiteral("standby"))
        return kStandbyExit;
    // Statuses 400 to 408 mean the request itself was wrong; 409 and above, and any other non-200
    // status, count as refused or timed out.
    if (reply.status >= 400 && reply.status < 409)
        return kBadUsage;
    return kRefusedOrTimedOut;
}

} // namespace

int RunServiceCommand(const CtlRequest& request, const ServiceCall& call)
{
    const ServiceReply reply = Fetch(request, call.method, call.path, call.body);
    if (reply.status != 200) {
        // The service's own word for what went wrong, where it gave one.
        const QString word = reply.status == 0
                                 ? OutcomeWord(OutcomeKind::LinkDown)
                                 : reply.body.toObject().value(QStringLiteral("error")).toString();
        // With no message, the text is the bare status, e.g. "the service answered 503".
        return ReportFailure(request.json, ExitCodeOf(reply),
                             reply.problem.isEmpty()
                                 ? QStringLiteral("the service answered %1").arg(reply.status)
                                 : reply.problem,
                             word);
    }
    // The print function turns the answer into both forms; PrintResult picks one by request.json.
    const auto [json, text] = call.print(reply.body);
    PrintResult(request.json, json, text);
    return kDone;
}

extern "C" Q_DECL_EXPORT int MatrixctlRunServiceCommand(const CtlRequest* request,
                                                        const ServiceCall* call)
{
    // Both pointers are dereferenced unchecked, so the caller must pass valid objects.
    return RunServiceCommand(*request, *call);
}
