/*
 * Turns the --mqtt family of command-line options into an MqttOptions value, or into a one-line
 * `problem` when they are wrong. MqttCommandLineOptions declares the options and ReadMqttOptions
 * must run after the parser has processed them. ReadMqttOptions checks them in a fixed order and
 * stops at the first error, so `problem` names only one fault. TopicLevel is separate: it makes
 * arbitrary text, such as a port's address, usable as one MQTT topic level.
 */
#include "MqttOptions.h"

#include "TokenFile.h"

#include <QCommandLineParser>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

namespace {
const QString kMqtt = QStringLiteral("mqtt");
const QString kUser = QStringLiteral("mqtt-user");
const QString kPasswordFile = QStringLiteral("mqtt-password-file");
const QString kPrefix = QStringLiteral("mqtt-prefix");
const QString kId = QStringLiteral("mqtt-id");
const QString kCa = QStringLiteral("mqtt-ca");
const QString kDiscovery = QStringLiteral("ha-discovery");
const QString kDiscoveryPrefix = QStringLiteral("ha-prefix");

// Accepts 1 to 64 ASCII letters, digits, '-' or '_'. The pattern is static so it is compiled once,
// not on every call.
bool IsTopicLevel(const QString& text)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return plain.match(text).hasMatch();
}
} // namespace

QList<QCommandLineOption> MqttCommandLineOptions()
{
    return {{kMqtt, QString(), QStringLiteral("URL")},
            {kUser, QString(), QStringLiteral("NAME")},
            {kPasswordFile, QString(), QStringLiteral("FILE")},
            {kPrefix, QString(), QStringLiteral("PREFIX")},
            {kId, QString(), QStringLiteral("ID")},
            {kCa, QString(), QStringLiteral("FILE")},
            {kDiscovery, QString()},
            {kDiscoveryPrefix, QString(), QStringLiteral("PREFIX")}};
}

// Returning nothing while `problem` stays untouched means no broker was asked for; returning
// nothing with `problem` set is an error.
std::optional<MqttOptions> ReadMqttOptions(const QCommandLineParser& parser, QString& problem)
{
    // Every other option only has meaning beside --mqtt, so any of them given alone is an error
    // rather than being silently ignored.
    if (!parser.isSet(kMqtt)) {
        for (const QString& name :
             {kUser, kPasswordFile, kPrefix, kId, kCa, kDiscovery, kDiscoveryPrefix}) {
            if (parser.isSet(name)) {
                problem = QStringLiteral("--%1 needs --mqtt").arg(name);
                return std::nullopt;
            }
        }
        return std::nullopt;
    }
    MqttOptions options;
    const QUrl url(parser.value(kMqtt), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QStringLiteral("mqtt") && scheme != QStringLiteral("mqtts")) ||
        url.host().isEmpty() || !url.userInfo().isEmpty() ||
        (!url.path().isEmpty() && url.path() != "/")) {
        // Credentials in the address would show in every process list.
        problem = QStringLiteral("--mqtt needs mqtt://HOST[:PORT] or mqtts://HOST[:PORT], "
                                 "credentials in --mqtt-user and --mqtt-password-file");
        return std::nullopt;
    }
    options.tls = scheme == QStringLiteral("mqtts");
    options.host = url.host();
    options.port = url.port(options.tls ? 8883 : 1883);
    options.user = parser.value(kUser);
    if (parser.isSet(kPasswordFile) && options.user.isEmpty()) {
        problem = QStringLiteral("--mqtt-password-file needs --mqtt-user: a password alone is "
                                 "never sent");
        return std::nullopt;
    }
    if (parser.isSet(kPasswordFile)) {
        const auto password =
            ReadSecretFile(parser.value(kPasswordFile), QStringLiteral("MQTT password"), problem);
        if (!password)
            return std::nullopt;
        options.password = *password;
    }
    if (parser.isSet(kCa)) {
        if (!options.tls) {
            problem = QStringLiteral("--mqtt-ca needs an mqtts:// broker");
            return std::nullopt;
        }
        options.caFile = parser.value(kCa);
        // The file is only opened to prove it is readable now, so a wrong path fails at start-up;
        // it is closed again when `ca` goes out of scope.
        QFile ca(options.caFile);
        if (!ca.open(QIODevice::ReadOnly)) {
            problem = QStringLiteral("--mqtt-ca: cannot read %1: %2")
                          .arg(options.caFile, ca.errorString());
            return std::nullopt;
        }
    }
    // Each pair points at the field it fills. An option that is not given leaves the struct's
    // default ("matrix", "homeassistant", or an empty id) in place.
    for (const auto& [name, field] :
         {std::pair{kPrefix, &options.prefix}, std::pair{kId, &options.id},
          std::pair{kDiscoveryPrefix, &options.discoveryPrefix}}) {
        if (!parser.isSet(name))
            continue;
        *field = parser.value(name);
        // The field is already overwritten here, but on failure the whole `options` is discarded.
        if (!IsTopicLevel(*field)) {
            problem = QStringLiteral("--%1 takes letters, digits, '-' and '_' (1 to 64)").arg(name);
            return std::nullopt;
        }
    }
    options.homeAssistant = parser.isSet(kDiscovery);
    return options;
}

// Letters and digits outside ASCII count as other characters: "Büro 2" becomes "B-ro-2".
QString TopicLevel(const QString& text)
{
    QString level;
    for (const QChar c : text) {
        const bool plain = (c.isLetterOrNumber() && c.unicode() < 128) || c == '-' || c == '_';
        // A run of other characters is one '-': "serial:/dev/ttyUSB0" is
        // "serial-dev-ttyUSB0".
        if (plain)
            level += c;
        else if (!level.endsWith(QLatin1Char('-')))
            level += QLatin1Char('-');
    }
    // Cut to 64 characters, the same limit IsTopicLevel puts on user-given levels.
    return level.left(64);
}
