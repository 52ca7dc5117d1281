#include "CtlService.h"

#include "EdidPresets.h"
#include "PortLetters.h"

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
    http.setTransferTimeout(kServiceWaitMs);
    http.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!request.token.isEmpty())
        http.setRawHeader("Authorization", "Bearer " + request.token);
    const QByteArray bytes = body.isUndefined() ? QByteArray()
                             : body.isArray()
                                 ? QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact)
                                 : QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    QNetworkReply* reply = network.sendCustomRequest(http, method, bytes);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    ServiceReply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonDocument json = QJsonDocument::fromJson(reply->readAll());
    result.body = json.isArray() ? QJsonValue(json.array()) : QJsonValue(json.object());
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
    const QString error = reply.body.toObject().value(QStringLiteral("error")).toString();
    if (reply.status == 0 || error == QStringLiteral("link-down"))
        return kNoLink;
    if (error == QStringLiteral("standby"))
        return kStandbyExit;
    if (reply.status >= 400 && reply.status < 409)
        return kBadUsage;
    return kRefusedOrTimedOut;
}

// "A 1\nB 2\n" of {"A": 1, "B": 2}.
QString PortLines(const QJsonObject& ports, const QString& prefix = {})
{
    QString lines;
    for (auto it = ports.begin(); it != ports.end(); ++it)
        lines +=
            QStringLiteral("%1%2 %3\n").arg(prefix, it.key(), it.value().toVariant().toString());
    return lines;
}

// "A 1, B 2": a scene's routing, as matrixctl shows scenes.
QString RoutingText(const QJsonObject& routing)
{
    QStringList outputs;
    for (auto it = routing.begin(); it != routing.end(); ++it)
        outputs << QStringLiteral("%1 %2").arg(it.key()).arg(it.value().toInt());
    return outputs.join(QStringLiteral(", "));
}

// What a command asks of the service, and how its answer is printed.
struct ServiceCall {
    QByteArray method;
    QString path;
    QJsonValue body = QJsonValue::Undefined;
    // The answer as the command prints it without a service: JSON, text.
    std::function<std::pair<QJsonValue, QString>(const QJsonValue& answer)> print;
};

QString Encoded(const QString& part)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(part));
}

std::optional<ServiceCall> CallFor(const CtlRequest& request, QString& problem)
{
    const QString& command = request.command;
    const QStringList& words = request.words;
    if (command == QStringLiteral("routing"))
        return ServiceCall{"GET", QStringLiteral("routing"), QJsonValue::Undefined,
                           [](const QJsonValue& answer) {
                               return std::pair{answer, PortLines(answer.toObject())};
                           }};
    if (command == QStringLiteral("route") && words.size() == 2) {
        const bool every = words[0].compare(QStringLiteral("all"), Qt::CaseInsensitive) == 0;
        return ServiceCall{
            "PUT", QStringLiteral("routing/") + Encoded(every ? QStringLiteral("all") : words[0]),
            QJsonObject{{"input", words[1]}}, [every](const QJsonValue& answer) {
                const QJsonObject outputs = answer.toObject().value("outputs").toObject();
                const QString output = outputs.keys().value(0);
                const QJsonObject json = every ? QJsonObject{{"ok", true},
                                                             {"input", outputs.value(output)},
                                                             {"outputs", outputs}}
                                               : QJsonObject{{"ok", true},
                                                             {"output", output},
                                                             {"input", outputs.value(output)}};
                return std::pair{QJsonValue(json), PortLines(outputs)};
            }};
    }
    if (command == QStringLiteral("status"))
        return ServiceCall{
            "GET", QStringLiteral("status"), QJsonValue::Undefined, [](const QJsonValue& answer) {
                QString lines;
                for (const bool input : {true, false}) {
                    const QJsonObject side =
                        answer.toObject().value(input ? "inputs" : "outputs").toObject();
                    for (auto it = side.begin(); it != side.end(); ++it)
                        lines += QStringLiteral("%1%2 %3\n")
                                     .arg(input ? "IN" : "OUT", it.key(),
                                          it.value().toBool() ? "connected" : "disconnected");
                }
                return std::pair{answer, lines};
            }};
    if (command == QStringLiteral("edid status"))
        return ServiceCall{
            "GET", QStringLiteral("edid"), QJsonValue::Undefined, [](const QJsonValue& answer) {
                QString lines;
                const QJsonObject inputs = answer.toObject();
                for (auto it = inputs.begin(); it != inputs.end(); ++it)
                    lines += QStringLiteral("IN%1 %2\n")
                                 .arg(it.key(), it.value().toObject().value("label").toString());
                return std::pair{answer, lines};
            }};
    if (command == QStringLiteral("edid set") && words.size() == 2) {
        // A preset given by its number is named as the service takes it.
        bool numbered = false;
        const int number = words[1].toInt(&numbered);
        const QString preset = numbered ? EdidPresetNames().value(number - 1) : words[1];
        return ServiceCall{"PUT", QStringLiteral("edid/") + Encoded(words[0].toLower()),
                           QJsonObject{{"preset", preset}}, [](const QJsonValue& answer) {
                               QJsonObject json = answer.toObject();
                               json.insert(QStringLiteral("ok"), true);
                               const QString target = json.value("target").toString();
                               json.insert(QStringLiteral("target"), TargetJson(target.toInt()));
                               return std::pair{QJsonValue(json),
                                                QStringLiteral("%1 EDID set to %2\n")
                                                    .arg(target == QStringLiteral("all")
                                                             ? QStringLiteral("all inputs")
                                                             : QStringLiteral("IN") + target,
                                                         json.value("preset").toString())};
                           }};
    }
    if (command == QStringLiteral("beep") && words.size() == 1)
        return ServiceCall{
            "PUT", QStringLiteral("beep"), QJsonObject{{"on", words[0] == QStringLiteral("on")}},
            [](const QJsonValue& answer) {
                const bool on = answer.toObject().value("beep").toBool();
                return std::pair{QJsonValue(QJsonObject{{"ok", true}, {"beep", on}}),
                                 on ? QStringLiteral("beep on\n") : QStringLiteral("beep off\n")};
            }};
    if (command == QStringLiteral("info"))
        return ServiceCall{
            "GET", QStringLiteral("info"), QJsonValue::Undefined, [](const QJsonValue& answer) {
                return std::pair{answer, QStringLiteral("device %1\nversion %2\n")
                                             .arg(answer.toObject().value("device").toString(),
                                                  answer.toObject().value("version").toString())};
            }};
    if (command == QStringLiteral("names"))
        return ServiceCall{
            "GET", QStringLiteral("names"), QJsonValue::Undefined, [](const QJsonValue& answer) {
                const QString lines =
                    PortLines(answer.toObject().value("inputs").toObject(), "input ") +
                    PortLines(answer.toObject().value("outputs").toObject(), "output ");
                return std::pair{answer, lines.isEmpty() ? NoNamesLine() : lines};
            }};
    if (command == QStringLiteral("name") && (words.size() == 2 || words.size() == 3) &&
        (words[0] == QStringLiteral("input") || words[0] == QStringLiteral("output")))
        return ServiceCall{
            "PUT", QStringLiteral("names/%1s/%2").arg(words[0], Encoded(words[1])),
            QJsonObject{{"name", words.value(2)}}, [words](const QJsonValue&) {
                const bool input = words[0] == QStringLiteral("input");
                const QString port = input ? words[1] : words[1].toUpper();
                bool numbered = false;
                const int number = port.toInt(&numbered);
                const QJsonValue portJson =
                    input && numbered ? QJsonValue(number) : QJsonValue(port);
                return std::pair{
                    QJsonValue(
                        QJsonObject{{"ok", true}, {words[0], portJson}, {"name", words.value(2)}}),
                    QStringLiteral("%1 %2 %3\n")
                        .arg(words[0], port,
                             words.value(2).isEmpty() ? QStringLiteral("(no name)") : words[2])};
            }};
    if (command == QStringLiteral("scene list"))
        return ServiceCall{
            "GET", QStringLiteral("scenes"), QJsonValue::Undefined, [](const QJsonValue& answer) {
                QString lines;
                for (const QJsonValue& scene : answer.toArray())
                    lines += scene.toObject().value("name").toString() + QStringLiteral(": ") +
                             RoutingText(scene.toObject().value("routing").toObject()) +
                             QLatin1Char('\n');
                return std::pair{answer, lines};
            }};
    if (command.startsWith(QStringLiteral("scene ")) && words.size() == 1) {
        const QString scene = QStringLiteral("scenes/") + Encoded(words[0]);
        if (command == QStringLiteral("scene save"))
            return ServiceCall{
                "PUT", scene, QJsonValue::Undefined, [](const QJsonValue& answer) {
                    const QJsonObject saved = answer.toObject().value("saved").toObject();
                    return std::pair{QJsonValue(QJsonObject{{"ok", true}, {"saved", saved}}),
                                     QStringLiteral("scene %1: %2\n")
                                         .arg(saved.value("name").toString(),
                                              RoutingText(saved.value("routing").toObject()))};
                }};
        if (command == QStringLiteral("scene delete"))
            return ServiceCall{"DELETE", scene, QJsonValue::Undefined, [words](const QJsonValue&) {
                                   return std::pair{
                                       QJsonValue(QJsonObject{{"ok", true}, {"deleted", words[0]}}),
                                       QStringLiteral("scene %1 deleted\n").arg(words[0])};
                               }};
        if (command == QStringLiteral("scene recall"))
            return ServiceCall{
                "POST", scene + QStringLiteral("/recall"), QJsonValue::Undefined,
                [](const QJsonValue& answer) {
                    const QJsonObject outputs = answer.toObject().value("outputs").toObject();
                    return std::pair{
                        QJsonValue(QJsonObject{{"ok", true},
                                               {"scene", answer.toObject().value("scene")},
                                               {"outputs", outputs}}),
                        PortLines(outputs)};
                }};
    }
    problem = QStringLiteral("%1 does not take these words through a service; see %1 --help")
                  .arg(command);
    return std::nullopt;
}
} // namespace

int RunServiceCommand(const CtlRequest& request)
{
    QString problem;
    const auto call = CallFor(request, problem);
    if (!call)
        return ReportFailure(request.json, kBadUsage, problem);
    const ServiceReply reply = Fetch(request, call->method, call->path, call->body);
    if (reply.status != 200) {
        // The service's own word for what went wrong, where it gave one.
        const QString word = reply.status == 0
                                 ? OutcomeWord(OutcomeKind::LinkDown)
                                 : reply.body.toObject().value(QStringLiteral("error")).toString();
        return ReportFailure(request.json, ExitCodeOf(reply),
                             reply.problem.isEmpty()
                                 ? QStringLiteral("the service answered %1").arg(reply.status)
                                 : reply.problem,
                             word);
    }
    const auto [json, text] = call->print(reply.body);
    PrintResult(request.json, json, text);
    return kDone;
}

extern "C" Q_DECL_EXPORT int MatrixctlRunServiceCommand(const CtlRequest* request)
{
    return RunServiceCommand(*request);
}
