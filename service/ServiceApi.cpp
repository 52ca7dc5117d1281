/*
 * Answers the HTTP API of one matrix. Handle parses the request with ParseApiRequest and packs the
 * method, path parts, body and reply callback into a Call. It then sends the Call by its first
 * path part to one handler per subject. Handlers answer at once from the store or from their own
 * checks, or hand the work to MatrixService with a callback from Answering, which turns the
 * Outcome into a status and JSON. Every error body is {"error", "message"}; AllowedMethods, apart
 * from this path, lists the methods a path takes.
 */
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
#include <QtDebug>

#include <algorithm>

namespace {
constexpr int kOk = 200;
constexpr int kBadRequest = 400;
constexpr int kNotFound = 404;
constexpr int kMethodNotAllowed = 405;
} // namespace

// Link down, standby and a queue timeout all give 503; an answer that timed out gives 504, a
// refused one 502, and any kind not listed here 500.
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
    case OutcomeKind::QueueTimedOut:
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

// One request as the handlers see it; each helper below sets only the status and error body it
// passes to `reply`.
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
    void NotFound(const QString& message = QStringLiteral("no such path")) const
    {
        Fail(kNotFound, QStringLiteral("not-found"), message);
    }
    // The store's file and its fault are for the service's log, not for
    // every client.
    void StoreTrouble(const QString& problem) const
    {
        qWarning().noquote() << "matrix-service:" << problem;
        Fail(500, QStringLiteral("store"),
             QStringLiteral("the names and scenes cannot be read or kept; the service's log "
                            "says why"));
    }
};

// Matches a path by its shape alone, not by whether a scene or port exists: parts ["scenes",
// "evening", "recall"] have depth 3 and get "POST, OPTIONS". The edid presets case is tested
// before the depth-2 routing and edid case; otherwise /edid/presets would be given PUT.
QByteArray ServiceApi::AllowedMethods(const QString& path)
{
    const QStringList parts =
        path.mid(kApiPrefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString subject = parts.value(0);
    const qsizetype depth = parts.size();
    const bool side =
        parts.value(1) == QStringLiteral("inputs") || parts.value(1) == QStringLiteral("outputs");
    QByteArray allowed;
    if ((subject == QStringLiteral("routing") || subject == QStringLiteral("beep")) && depth == 1)
        allowed = "GET, HEAD, PUT";
    else if (subject == QStringLiteral("edid") && depth == 2 &&
             parts[1] == QStringLiteral("presets"))
        allowed = "GET, HEAD";
    else if ((subject == QStringLiteral("routing") || subject == QStringLiteral("edid")) &&
             depth == 2)
        allowed = "PUT";
    else if (subject == QStringLiteral("names") && depth == 3 && side)
        allowed = "PUT";
    else if (subject == QStringLiteral("scenes") && depth == 2)
        allowed = "PUT, DELETE";
    else if (subject == QStringLiteral("scenes") && depth == 3 &&
             parts[2] == QStringLiteral("recall"))
        allowed = "POST";
    else if (depth == 1 &&
             QStringList{QStringLiteral("edid"), QStringLiteral("status"), QStringLiteral("info"),
                         QStringLiteral("link"), QStringLiteral("names"), QStringLiteral("scenes")}
                 .contains(subject))
        allowed = "GET, HEAD";
    else
        return {};
    // Unknown paths have returned empty above, so OPTIONS is added only to paths that are taken.
    return allowed + ", OPTIONS";
}

MatrixService::Respond ServiceApi::Answering(Reply reply)
{
    // The reply callback is moved into the lambda that MatrixService calls once the work is done.
    return [reply = std::move(reply)](const Outcome& outcome, const QJsonValue& value) {
        if (outcome.Succeeded()) {
            reply(kOk, value);
            return;
        }
        // For example, a batch routing in which two outputs switched before a failure returns this
        // error with those two under "result".
        QJsonObject error = ErrorJson(OutcomeWord(outcome.kind), outcome.reason);
        // What took before the failure, when part of a batch did.
        if (!value.toObject().value(QStringLiteral("outputs")).toObject().isEmpty())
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
    // A bad request under kApiPrefix is the client's input and gets 400; a path outside the prefix
    // is one this API does not have and gets 404.
    if (!request) {
        path.startsWith(kApiPrefix) ? call.BadInput(problem)
                                    : call.Fail(kNotFound, QStringLiteral("not-found"), problem);
        return;
    }
    call.parts = request->parts;
    call.body = request->body;
    const QString subject = call.parts.value(0);
    // status, info and link take only GET, and only with no further parts; "/status/x" falls
    // through to the 404 at the end.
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
    // GET is taken only at /routing itself. A path deeper than /routing/{output} is 404 whatever
    // the method, and any other method gets 405.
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
    // "all", in any case, expands to one entry per output 1..Size().outputs, each with the same
    // "input". A single output becomes a one-entry array, and a PUT on /routing keeps its body as
    // the list of changes.
    if (call.parts.size() == 2 &&
        call.parts[1].compare(QStringLiteral("all"), Qt::CaseInsensitive) == 0) {
        QJsonArray every;
        for (int output = 1; output <= service_.Size().outputs; ++output)
            every.append(QJsonObject{{"output", QString(OutputLetter(output))}, {"input", input}});
        body = every;
    } else if (call.parts.size() == 2) {
        body = QJsonArray{QJsonObject{{"output", call.parts[1]}, {"input", input}}};
    }
    // Letters and numbers need no store: its trouble matters only when a
    // name was not found.
    QString storeProblem;
    // If the store fails, an empty PortNames is used, so port letters and numbers still resolve.
    // Only when no change comes out is the store's fault reported instead of the input's.
    const auto names = service_.Store().Names(service_.Key(), storeProblem);
    QString problem;
    const auto changes =
        RoutingChanges(body, names.value_or(PortNames{}), service_.Size(), problem);
    if (changes.isEmpty()) {
        names ? call.BadInput(problem) : call.StoreTrouble(storeProblem);
        return;
    }
    service_.SetRouting(changes, Answering(call.reply));
}

void ServiceApi::Edid(Call& call)
{
    // Fetched up front because both GET /edid/presets and the PUT need the list.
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
    // /edid/presets is a path, but it takes only GET.
    if (call.method != "PUT" || call.parts[1] == QStringLiteral("presets")) {
        call.WrongMethod();
        return;
    }
    // PUT /edid/{input|all} {"preset": "1080p-stereo"}
    const QString target = call.parts[1];
    // A target that is neither "all" nor a number reads as 0 and fails the range check below;
    // "all" itself is passed on as input 0.
    const int input = target == QStringLiteral("all") ? 0 : target.toInt();
    // The preset number is the index of the lowered name in the list, or -1 when the name is not
    // there.
    const int preset = int(
        presets.indexOf(call.body.toObject().value(QStringLiteral("preset")).toString().toLower()));
    const int inputs = service_.Size().inputs;
    if (target != QStringLiteral("all") && (input < 1 || input > inputs)) {
        call.BadInput(QStringLiteral("the target is an input 1..%1 or all, not '%2'")
                          .arg(inputs)
                          .arg(target));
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
    // The value must be a JSON boolean; "true" as a string, or a missing "on", is refused.
    if (!on.isBool()) {
        call.BadInput(QStringLiteral("the body is {\"on\": true} or {\"on\": false}"));
        return;
    }
    service_.SetBeep(on.toBool(), Answering(call.reply));
}

void ServiceApi::Names(Call& call)
{
    QString problem;
    // The names are read straight from the store, not through MatrixService.
    if (call.method == "GET" && call.parts.size() == 1) {
        const auto names = service_.Store().Names(service_.Key(), problem);
        names ? call.reply(kOk, NamesToJson(*names)) : call.StoreTrouble(problem);
        return;
    }
    // PUT /names/{inputs|outputs}/{port} {"name": "Projector"}; "" takes it away.
    const QString side = call.parts.value(1);
    const bool input = side == QStringLiteral("inputs");
    // The path's shape is checked before the method, so a bad path is 404 even under a wrong
    // method.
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
    if (!names) {
        call.StoreTrouble(problem);
        return;
    }
    // ResolvePort gives 0 when the port is not found; the port's problem is reported before a
    // missing or non-string name.
    const int port = ResolvePort(call.parts[2], input, *names, service_.Size(), problem);
    if (!port || !name.isString()) {
        call.BadInput(port ? QStringLiteral("the body is {\"name\": \"...\"}") : problem);
        return;
    }
    if (!service_.SetName(input, port, name.toString(), problem)) {
        // The store's own faults name its file; the rest are the name's.
        problem.contains(service_.Store().Path()) ? call.StoreTrouble(problem)
                                                  : call.BadInput(problem);
        return;
    }
    // Answers with every name after the change, read back from the store.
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
            call.StoreTrouble(problem);
            return;
        }
        QJsonArray list;
        for (const Scene& scene : *scenes)
            list.append(SceneToJson(scene));
        call.reply(kOk, list);
        return;
    }
    const QString name = call.parts[1];
    const bool recall = call.parts.size() == 3 && call.parts[2] == QStringLiteral("recall");
    if (call.parts.size() != 2 && !recall) {
        call.NotFound();
        return;
    }
    // PUT /scenes/{name} saves the routing now; POST /scenes/{name}/recall
    // recalls it; DELETE /scenes/{name} forgets it.
    if (call.method != (recall ? "POST" : "PUT") && (recall || call.method != "DELETE")) {
        // Recall takes only POST, and a bare scene path takes PUT or DELETE. For DELETE /scenes/x,
        // recall is false and the method is not PUT but is DELETE, so the test above fails and
        // this line is skipped.
        call.WrongMethod();
        return;
    }
    if (call.method == "PUT") {
        if (const QString why = SceneNameProblem(name); !why.isEmpty()) {
            call.BadInput(why);
            return;
        }
        // The routing saved is the matrix's: a body would be a routing
        // asked for that is not saved.
        if (call.body.isArray() || !call.body.toObject().isEmpty()) {
            // An empty object passes; an array or any non-empty object is refused.
            call.BadInput(QStringLiteral("a scene is saved from the matrix's routing now; send "
                                         "no body"));
            return;
        }
        // Saving goes through MatrixService, since the routing saved is read from the matrix.
        service_.SaveScene(name, Answering(call.reply));
        return;
    }
    // Recall and delete both check first that the scene exists, so an unknown name is 404 rather
    // than a fault from the service or store.
    const auto scenes = book.Scenes(problem);
    if (!scenes) {
        call.StoreTrouble(problem);
        return;
    }
    if (std::none_of(scenes->begin(), scenes->end(),
                     [&name](const Scene& scene) { return scene.name == name; })) {
        call.NotFound(QStringLiteral("there is no scene '%1'").arg(name));
        return;
    }
    if (recall)
        service_.RecallScene(name, Answering(call.reply));
    else if (service_.DeleteScene(name, problem))
        call.reply(kOk, QJsonObject{{"deleted", name}});
    else
        call.StoreTrouble(problem);
}
