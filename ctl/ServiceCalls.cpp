/*
 * Describes, for each command a matrix-service can carry, the HTTP verb, the path, the body and a
 * print function that reshapes the service's JSON answer into the JSON and text the command prints
 * on a link of its own. Builders that take words check their count and form first and return
 * nullopt when they do not fit, which RunThroughService reports as bad usage. Words that go into a
 * path are percent-encoded by Encoded; PortLines and RoutingText format port maps and scene
 * routings. Print functions read fields through Qt's defaults, so a missing field prints as empty,
 * 0 or false rather than failing.
 */
#include "ServiceCalls.h"

#include "EdidPresets.h"
#include "PortLetters.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

namespace {
// "A 1\nB 2\n" of {"A": 1, "B": 2}.
QString PortLines(const QJsonObject& ports, const QString& prefix = {})
{
    // QJsonObject keeps its keys sorted, so lines come in key order, and numeric keys sort as
    // text: "10" comes before "2". toVariant() lets numbers and strings print alike.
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

QString Encoded(const QString& part)
{
    // Every character outside the unreserved set is escaped, so a scene named "Movie night/2"
    // becomes "Movie%20night%2F2" and stays one path segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(part));
}

// The scene the command names, as the service's path has it.
QString ScenePath(const CtlRequest& request)
{
    // value(0) gives an empty name on no words; each scene builder checks for one word before
    // calling this.
    return QStringLiteral("scenes/") + Encoded(request.words.value(0));
}
} // namespace

namespace ServiceCalls {

std::optional<ServiceCall> Routing(const CtlRequest&)
{
    return ServiceCall{"GET", QStringLiteral("routing"), QJsonValue::Undefined,
                       [](const QJsonValue& answer) {
                           return std::pair{answer, PortLines(answer.toObject())};
                       }};
}

// Two words: an output, or "all" in any case (sent as lowercase "all"), then the input to route to
// it.
std::optional<ServiceCall> Route(const CtlRequest& request)
{
    const QStringList& words = request.words;
    if (words.size() != 2)
        return std::nullopt;
    const bool every = words[0].compare(QStringLiteral("all"), Qt::CaseInsensitive) == 0;
    return ServiceCall{
        "PUT", QStringLiteral("routing/") + Encoded(every ? QStringLiteral("all") : words[0]),
        QJsonObject{{"input", words[1]}}, [every](const QJsonValue& answer) {
            // The answer's outputs map is taken as it stands; the single-output form reports its
            // first key, so {"outputs": {"B": 3}} prints as {"ok": true, "output": "B", "input":
            // 3} and "B 3".
            const QJsonObject outputs = answer.toObject().value("outputs").toObject();
            const QString output = outputs.keys().value(0);
            // For "all", the input shown is the one the first output in key order now carries.
            const QJsonObject json = every ? QJsonObject{{"ok", true},
                                                         {"input", outputs.value(output)},
                                                         {"outputs", outputs}}
                                           : QJsonObject{{"ok", true},
                                                         {"output", output},
                                                         {"input", outputs.value(output)}};
            return std::pair{QJsonValue(json), PortLines(outputs)};
        }};
}

std::optional<ServiceCall> Status(const CtlRequest&)
{
    return ServiceCall{
        "GET", QStringLiteral("status"), QJsonValue::Undefined, [](const QJsonValue& answer) {
            QString lines;
            // Inputs are printed before outputs, each as e.g. "IN1 connected" or "OUT2
            // disconnected".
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
}

std::optional<ServiceCall> EdidStatus(const CtlRequest&)
{
    return ServiceCall{
        "GET", QStringLiteral("edid"), QJsonValue::Undefined, [](const QJsonValue& answer) {
            QString lines;
            const QJsonObject inputs = answer.toObject();
            // One line per input key with its preset's label, e.g. "IN2" followed by the label.
            for (auto it = inputs.begin(); it != inputs.end(); ++it)
                lines += QStringLiteral("IN%1 %2\n")
                             .arg(it.key(), it.value().toObject().value("label").toString());
            return std::pair{answer, lines};
        }};
}

std::optional<ServiceCall> EdidSet(const CtlRequest& request)
{
    const QStringList& words = request.words;
    if (words.size() != 2)
        return std::nullopt;
    // A preset given by its number is named as the service takes it.
    bool numbered = false;
    // A number picks the preset at that 1-based place, so "3" sends the third name; a number out
    // of range gives an empty name through value().
    const int number = words[1].toInt(&numbered);
    const QString preset = numbered ? EdidPresetNames().value(number - 1) : words[1];
    // The target is lowercased, so "ALL" and "all" reach the same path.
    return ServiceCall{"PUT", QStringLiteral("edid/") + Encoded(words[0].toLower()),
                       QJsonObject{{"preset", preset}}, [](const QJsonValue& answer) {
                           QJsonObject json = answer.toObject();
                           json.insert(QStringLiteral("ok"), true);
                           // The target is read as text before it is replaced, so the text line
                           // still says "all inputs" for "all" and "IN2" for "2", while the JSON
                           // gets TargetJson of target.toInt(), which is 0 for "all".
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

std::optional<ServiceCall> Beep(const CtlRequest& request)
{
    if (request.words.size() != 1)
        return std::nullopt;
    // Only the exact word "on" asks for beep on; any other word asks for off.
    return ServiceCall{"PUT", QStringLiteral("beep"),
                       QJsonObject{{"on", request.words[0] == QStringLiteral("on")}},
                       [](const QJsonValue& answer) {
                           // The printed state is the one the service reports, not the one asked
                           // for.
                           const bool on = answer.toObject().value("beep").toBool();
                           return std::pair{QJsonValue(QJsonObject{{"ok", true}, {"beep", on}}),
                                            on ? QStringLiteral("beep on\n")
                                               : QStringLiteral("beep off\n")};
                       }};
}

std::optional<ServiceCall> Info(const CtlRequest&)
{
    return ServiceCall{
        "GET", QStringLiteral("info"), QJsonValue::Undefined, [](const QJsonValue& answer) {
            return std::pair{answer, QStringLiteral("device %1\nversion %2\n")
                                         .arg(answer.toObject().value("device").toString(),
                                              answer.toObject().value("version").toString())};
        }};
}

std::optional<ServiceCall> Names(const CtlRequest&)
{
    return ServiceCall{"GET", QStringLiteral("names"), QJsonValue::Undefined,
                       [](const QJsonValue& answer) {
                           const QString lines =
                               PortLines(answer.toObject().value("inputs").toObject(), "input ") +
                               PortLines(answer.toObject().value("outputs").toObject(), "output ");
                           // With no names on either side, NoNamesLine() is printed instead of
                           // nothing.
                           return std::pair{answer, lines.isEmpty() ? NoNamesLine() : lines};
                       }};
}

std::optional<ServiceCall> Name(const CtlRequest& request)
{
    const QStringList& words = request.words;
    // Two or three words: "input" or "output", the port, and an optional name; without a name an
    // empty string is sent.
    if ((words.size() != 2 && words.size() != 3) ||
        (words[0] != QStringLiteral("input") && words[0] != QStringLiteral("output")))
        return std::nullopt;
    return ServiceCall{
        "PUT", QStringLiteral("names/%1s/%2").arg(words[0], Encoded(words[1])),
        QJsonObject{{"name", words.value(2)}}, [words](const QJsonValue&) {
            const bool input = words[0] == QStringLiteral("input");
            // Output letters are shown upper-cased ("b" as "B") and numeric inputs become JSON
            // numbers ("3" as 3); the path carries the port as typed.
            const QString port = input ? words[1] : words[1].toUpper();
            bool numbered = false;
            const int number = port.toInt(&numbered);
            const QJsonValue portJson = input && numbered ? QJsonValue(number) : QJsonValue(port);
            return std::pair{
                QJsonValue(
                    QJsonObject{{"ok", true}, {words[0], portJson}, {"name", words.value(2)}}),
                QStringLiteral("%1 %2 %3\n")
                    .arg(words[0], port,
                         words.value(2).isEmpty() ? QStringLiteral("(no name)") : words[2])};
        }};
}

std::optional<ServiceCall> SceneList(const CtlRequest&)
{
    return ServiceCall{
        "GET", QStringLiteral("scenes"), QJsonValue::Undefined, [](const QJsonValue& answer) {
            QString lines;
            // Each scene in the answer array prints as one line such as "Movie: A 1, B 2".
            for (const QJsonValue& scene : answer.toArray())
                lines += scene.toObject().value("name").toString() + QStringLiteral(": ") +
                         RoutingText(scene.toObject().value("routing").toObject()) +
                         QLatin1Char('\n');
            return std::pair{answer, lines};
        }};
}

std::optional<ServiceCall> SceneSave(const CtlRequest& request)
{
    if (request.words.size() != 1)
        return std::nullopt;
    // No body is sent; the printed name and routing come from the answer's "saved" object.
    return ServiceCall{
        "PUT", ScenePath(request), QJsonValue::Undefined, [](const QJsonValue& answer) {
            const QJsonObject saved = answer.toObject().value("saved").toObject();
            return std::pair{QJsonValue(QJsonObject{{"ok", true}, {"saved", saved}}),
                             QStringLiteral("scene %1: %2\n")
                                 .arg(saved.value("name").toString(),
                                      RoutingText(saved.value("routing").toObject()))};
        }};
}

std::optional<ServiceCall> SceneDelete(const CtlRequest& request)
{
    if (request.words.size() != 1)
        return std::nullopt;
    // The name is copied into the print function, which echoes it as typed rather than reading the
    // answer.
    const QString scene = request.words[0];
    return ServiceCall{
        "DELETE", ScenePath(request), QJsonValue::Undefined, [scene](const QJsonValue&) {
            return std::pair{QJsonValue(QJsonObject{{"ok", true}, {"deleted", scene}}),
                             QStringLiteral("scene %1 deleted\n").arg(scene)};
        }};
}

std::optional<ServiceCall> SceneRecall(const CtlRequest& request)
{
    if (request.words.size() != 1)
        return std::nullopt;
    // Recall is a POST to the scene's own path plus "/recall"; the outputs the answer lists are
    // printed one per line.
    return ServiceCall{
        "POST", ScenePath(request) + QStringLiteral("/recall"), QJsonValue::Undefined,
        [](const QJsonValue& answer) {
            const QJsonObject outputs = answer.toObject().value("outputs").toObject();
            return std::pair{QJsonValue(QJsonObject{{"ok", true},
                                                    {"scene", answer.toObject().value("scene")},
                                                    {"outputs", outputs}}),
                             PortLines(outputs)};
        }};
}

} // namespace ServiceCalls
