/*
 * Turns a request's method, path and body into an ApiRequest, and a routing body into numbered
 * (output, input) pairs. ParseApiRequest strips the API prefix, splits the rest on slashes and
 * decodes each part, and reads JSON only for PUT and POST. RoutingChanges reads either body shape
 * into word pairs, limits their count, resolves each word through ResolvePort and refuses an
 * output named twice. Both report failure the same way: `problem` is set and the result is empty.
 */
#include "ApiRequest.h"

#include "PortResolution.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QUrl>

namespace {
// A port a body gives: a number, or a string that is a letter, a number or
// a name.
QString WordOf(const QJsonValue& value)
{
    // A JSON number such as 2 becomes the text "2", so numbers and strings take the same way
    // through ResolvePort; other kinds of value give an empty string.
    if (value.isDouble())
        return QString::number(value.toInt());
    return value.toString();
}
} // namespace

std::optional<ApiRequest> ParseApiRequest(const QByteArray& method, const QString& path,
                                          const QByteArray& body, QString& problem)
{
    if (!path.startsWith(kApiPrefix)) {
        problem = QStringLiteral("no such path: ") + path;
        return std::nullopt;
    }
    ApiRequest request;
    // The split comes before the decoding, so an encoded slash stays inside its part:
    // "/api/v1/names/A%2FB/" gives ["names", "A/B"].
    for (const QString& part :
         path.mid(kApiPrefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts))
        request.parts << QUrl::fromPercentEncoding(part.toUtf8());
    // Other methods carry no body here; `body` stays an undefined QJsonValue.
    if (method != "PUT" && method != "POST")
        return request;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // An empty or blank body is no error: the null document then yields an empty object below.
    if (!body.trimmed().isEmpty() && document.isNull()) {
        problem = QStringLiteral("the body is not JSON: %1 at %2")
                      .arg(error.errorString())
                      .arg(error.offset);
        return std::nullopt;
    }
    request.body =
        document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    return request;
}

QList<std::pair<int, int>> RoutingChanges(const QJsonValue& body, const PortNames& names,
                                          const MatrixSize& size, QString& problem)
{
    QList<std::pair<QString, QJsonValue>> asked;
    if (body.isArray()) {
        for (const QJsonValue& item : body.toArray())
            asked.append({WordOf(item.toObject().value(QStringLiteral("output"))),
                          item.toObject().value(QStringLiteral("input"))});
    } else {
        const QJsonObject object = body.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            asked.append({it.key(), it.value()});
    }
    if (asked.isEmpty()) {
        problem = QStringLiteral("no output is given");
        return {};
    }
    // A matrix has one switch per output: a longer batch would only hold
    // the matrix for the others, and which of two switches of one output
    // should stand is not for the service to guess.
    if (asked.size() > size.outputs) {
        problem = QStringLiteral("a batch sets each output once, %1 at most").arg(size.outputs);
        return {};
    }
    QList<std::pair<int, int>> changes;
    for (const auto& [outputWord, inputValue] : asked) {
        const int output = ResolvePort(outputWord, false, names, size, problem);
        // A zero from ResolvePort means the port is unknown, with the reason left in `problem`.
        // The input is looked up only once the output is known, so `problem` tells of the first
        // bad port.
        const int input = output ? ResolvePort(WordOf(inputValue), true, names, size, problem) : 0;
        if (!output || !input)
            return {};
        // Numbers are compared, not words, so "A" and "1" naming the same output are caught; the
        // scan stays short because the count was checked above.
        for (const auto& [earlier, ignored] : changes) {
            if (earlier == output) {
                problem = QStringLiteral("output %1 is named twice; a batch sets each output once")
                              .arg(outputWord);
                return {};
            }
        }
        changes.append({output, input});
    }
    return changes;
}
