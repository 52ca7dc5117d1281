#include "ServiceApi.h"

#include "ApiRequest.h"
#include "EdidPresets.h"
#include "PortLetters.h"
#include "PortResolution.h"
#include "SceneBook.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {
constexpr int kOk = 200;
constexpr int kBadRequest = 400;
constexpr int kNotFound = 404;
constexpr int kMethodNotAllowed = 405;
} // namespace

int HttpStatusOf(OutcomeKind kind)
{
    switch (kind) {
    case OutcomeKind::Done:
        return kOk;
    case OutcomeKind::InvalidInput:
        return kBadRequest;
    case OutcomeKind::Busy:
        return 409;
    case OutcomeKind::LinkDown:
    case OutcomeKind::Standby:
        return 503;
    case OutcomeKind::TimedOut:
        return 504;
    case OutcomeKind::Refused:
        return 502;
    }
    return 500;
}

QJsonObject ErrorJson(const QString& error, const QString& message)
{
    return QJsonObject{{"error", error}, {"message", message}};
}

struct ServiceApi::Call {
    QByteArray method;
    // The path's parts after /api/v1.
    QStringList parts;
    QJsonValue body;
    Reply reply;

    void Fail(int status, const QString& error, const QString& message) const
    {
        reply(status, ErrorJson(error, message));
    }
    void BadInput(const QString& message) const
    {
        Fail(kBadRequest, QStringLiteral("bad-input"), message);
    }
    void WrongMethod() const
    {
        Fail(kMethodNotAllowed, QStringLiteral("method-not-allowed"),
             QStringLiteral("%1 is not taken here").arg(QString::fromLatin1(method)));
    }
};

MatrixService::Answer ServiceApi::Answering(Reply reply)
{
    return [reply = std::move(reply)](const Outcome& outcome, const QJsonValue& value) {
        if (outcome.Succeeded()) {
            reply(kOk, value);
            return;
        }
        QJsonObject error = ErrorJson(OutcomeWord(outcome.kind), outcome.reason);
        // What took before the failure, when something did.
        if ((value.isObject() && !value.toObject().isEmpty()) || value.isArray())
            error.insert(QStringLiteral("result"), value);
        reply(HttpStatusOf(outcome.kind), error);
    };
}

void ServiceApi::Handle(const QByteArray& method, const QString& path, const QByteArray& body,
                        Reply reply)
{
    Call call{method, {}, {}, std::move(reply)};
    QString problem;
    const auto request = ParseApiRequest(method, path, body, problem);
    if (!request) {
        path.startsWith(kApiPrefix) ? call.BadInput(problem)
                                    : call.Fail(kNotFound, QStringLiteral("not-found"), problem);
        return;
    }
    call.parts = request->parts;
    call.body = request->body;
    const QString subject = call.parts.value(0);
    const bool get = method == "GET";
    if (subject == QStringLiteral("routing"))
        Routing(call);
    else if (subject == QStringLiteral("edid"))
        Edid(call);
    else if (subject == QStringLiteral("beep"))
        Beep(call);
    else if (subject == QStringLiteral("names"))
        Names(call);
    else if (subject == QStringLiteral("scenes"))
        Scenes(call);
    else if (subject == QStringLiteral("status") && call.parts.size() == 1)
        get ? service_.ReadStatus(Answering(call.reply)) : call.WrongMethod();
    else if (subject == QStringLiteral("info") && call.parts.size() == 1)
        get ? service_.ReadInfo(Answering(call.reply)) : call.WrongMethod();
    else if (subject == QStringLiteral("link") && call.parts.size() == 1)
        get ? call.reply(kOk, QJsonObject{{"up", service_.LinkUp()},
                                          {"link", service_.Target().Text()},
                                          {"size", service_.Size().Text()},
                                          {"waiting", qint64(service_.Waiting())}})
            : call.WrongMethod();
    else
        call.Fail(kNotFound, QStringLiteral("not-found"), QStringLiteral("no such path: ") + path);
}

void ServiceApi::Routing(Call& call)
{
    if (call.method == "GET" && call.parts.size() == 1) {
        service_.ReadRouting(Answering(call.reply));
        return;
    }
    if (call.method != "PUT" || call.parts.size() > 2) {
        call.parts.size() > 2
            ? call.Fail(kNotFound, QStringLiteral("not-found"), QStringLiteral("no such path"))
            : call.WrongMethod();
        return;
    }
    QJsonValue body = call.body;
    // PUT /routing/{output} {"input": 2}; PUT /routing/all sets every output.
    const QJsonValue input = call.body.toObject().value(QStringLiteral("input"));
    if (call.parts.size() == 2 &&
        call.parts[1].compare(QStringLiteral("all"), Qt::CaseInsensitive) == 0) {
        QJsonArray every;
        for (int output = 1; output <= service_.Size().outputs; ++output)
            every.append(QJsonObject{{"output", QString(OutputLetter(output))}, {"input", input}});
        body = every;
    } else if (call.parts.size() == 2) {
        body = QJsonArray{QJsonObject{{"output", call.parts[1]}, {"input", input}}};
    }
    QString problem;
    const auto names = service_.Store().Names(service_.Key(), problem);
    const auto changes = names ? RoutingChanges(body, *names, service_.Size(), problem)
                               : QList<std::pair<int, int>>{};
    if (changes.isEmpty()) {
        call.BadInput(problem);
        return;
    }
    service_.SetRouting(changes, Answering(call.reply));
}

void ServiceApi::Edid(Call& call)
{
    const QStringList presets = EdidPresetNames();
    if (call.method == "GET" && call.parts.size() == 1) {
        service_.ReadEdidStatus(Answering(call.reply));
        return;
    }
    if (call.method == "GET" && call.parts.value(1) == QStringLiteral("presets") &&
        call.parts.size() == 2) {
        call.reply(kOk, QJsonArray::fromStringList(presets));
        return;
    }
    if (call.parts.size() != 2) {
        call.Fail(kNotFound, QStringLiteral("not-found"), QStringLiteral("no such path"));
        return;
    }
    if (call.method != "PUT") {
        call.WrongMethod();
        return;
    }
    // PUT /edid/{input|all} {"preset": "1080p-stereo"}
    const QString target = call.parts[1];
    const int input = target == QStringLiteral("all") ? 0 : target.toInt();
    const int preset = int(
        presets.indexOf(call.body.toObject().value(QStringLiteral("preset")).toString().toLower()));
    if (target != QStringLiteral("all") && (input < 1 || input > 4)) {
        call.BadInput(QStringLiteral("the target is an input 1..4 or all, not '%1'").arg(target));
        return;
    }
    if (preset < 0) {
        call.BadInput(
            QStringLiteral("the preset is one of %1").arg(presets.join(QStringLiteral(", "))));
        return;
    }
    service_.SetEdidPreset(input, preset, Answering(call.reply));
}

void ServiceApi::Beep(Call& call)
{
    if (call.parts.size() != 1) {
        call.Fail(kNotFound, QStringLiteral("not-found"), QStringLiteral("no such path"));
        return;
    }
    if (call.method == "GET") {
        service_.ReadBeep(Answering(call.reply));
        return;
    }
    const QJsonValue on = call.body.toObject().value(QStringLiteral("on"));
    if (call.method != "PUT") {
        call.WrongMethod();
        return;
    }
    if (!on.isBool()) {
        call.BadInput(QStringLiteral("the body is {\"on\": true} or {\"on\": false}"));
        return;
    }
    service_.SetBeep(on.toBool(), Answering(call.reply));
}

void ServiceApi::Names(Call& call)
{
    QString problem;
    if (call.method == "GET" && call.parts.size() == 1) {
        const auto names = service_.Store().Names(service_.Key(), problem);
        names ? call.reply(kOk, NamesToJson(*names))
              : call.Fail(500, QStringLiteral("store"), problem);
        return;
    }
    // PUT /names/{inputs|outputs}/{port} {"name": "Projector"}; "" takes it away.
    const QString side = call.parts.value(1);
    const bool input = side == QStringLiteral("inputs");
    if (call.parts.size() != 3 || (!input && side != QStringLiteral("outputs"))) {
        call.Fail(kNotFound, QStringLiteral("not-found"), QStringLiteral("no such path"));
        return;
    }
    if (call.method != "PUT") {
        call.WrongMethod();
        return;
    }
    const QJsonValue name = call.body.toObject().value(QStringLiteral("name"));
    const auto names = service_.Store().Names(service_.Key(), problem);
    const int port =
        names ? ResolvePort(call.parts[2], input, *names, service_.Size(), problem) : 0;
    if (!port || !name.isString()) {
        call.BadInput(port ? QStringLiteral("the body is {\"name\": \"...\"}") : problem);
        return;
    }
    if (!service_.Store().SetName(service_.Key(), input, port, name.toString(), problem)) {
        call.BadInput(problem);
        return;
    }
    call.reply(kOk, NamesToJson(*service_.Store().Names(service_.Key(), problem)));
}

void ServiceApi::Scenes(Call& call)
{
    SceneBook book(service_.Store(), service_.Key());
    QString problem;
    if (call.parts.size() == 1) {
        if (call.method != "GET") {
            call.WrongMethod();
            return;
        }
        const auto scenes = book.Scenes(problem);
        if (!scenes) {
            call.Fail(500, QStringLiteral("store"), problem);
            return;
        }
        QJsonArray list;
        for (const Scene& scene : *scenes)
            list.append(SceneToJson(scene));
        call.reply(kOk, list);
        return;
    }
    const QString name = call.parts[1];
    // PUT /scenes/{name} saves the routing now; POST /scenes/{name}/recall
    // recalls it; DELETE /scenes/{name} forgets it.
    if (call.parts.size() == 3 && call.parts[2] == QStringLiteral("recall")) {
        call.method == "POST" ? service_.RecallScene(name, Answering(call.reply))
                              : call.WrongMethod();
        return;
    }
    if (call.parts.size() != 2) {
        call.Fail(kNotFound, QStringLiteral("not-found"), QStringLiteral("no such path"));
        return;
    }
    if (call.method == "PUT") {
        if (const QString why = SceneNameProblem(name); !why.isEmpty()) {
            call.BadInput(why);
            return;
        }
        service_.SaveScene(name, Answering(call.reply));
    } else if (call.method == "DELETE") {
        book.Delete(name, problem) ? call.reply(kOk, QJsonObject{{"deleted", name}})
                                   : call.Fail(kNotFound, QStringLiteral("not-found"), problem);
    } else {
        call.WrongMethod();
    }
}
