/*
 * Turns the command line into ServiceOptions, or into a refusal with the usage text and exit code
 * 2. QCommandLineParser checks the options' shape, while the matrices are read from the raw
 * arguments by ReadRackTargets, given the names of the options that take a value; a rack file,
 * when given and present, adds its own matrices. Each later check refuses at the first bad value,
 * so options come back only when every check has passed. Help and version return their text with
 * exit code 0 before the matrices are read.
 */
#include "ServiceOptions.h"

#include "MatrixStore.h"
#include "RackConfig.h"
#include "RackTargets.h"
#include "TokenFile.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QSet>
#include <QSysInfo>
#include <QUrl>

namespace {
const char kUsage[] =
    "usage: matrix-service (--serial PATH | --tcp ADDR | --matrix NAME) [--name NAME]...\n"
    "                      [--config FILE] [--allow-serial PATH]... [--listen ADDR:PORT]\n"
    "                      [--token-file FILE] [--host NAME]... [--allow-origin ORIGIN]...\n"
    "                      [--follow-ms MS] [--rate N] [--connections-per-address N]\n"
    "                      [--trace]\n"
    "                      [--mqtt URL [--mqtt-user NAME] [--mqtt-password-file FILE]\n"
    "                       [--mqtt-prefix PREFIX] [--mqtt-id ID] [--mqtt-ca FILE]\n"
    "                       [--ha-discovery [--ha-prefix PREFIX]]]\n"
    "Serves matrices over HTTP, one for each --serial, --tcp or --matrix (a --name\n"
    "after it names it): a JSON API under /api/v1/matrices/NAME (the first also\n"
    "under /api/v1), an event stream at\n"
    "/api/v1/events and a web page at /. It listens on 127.0.0.1:8080 unless told;\n"
    "any other address needs --token-file. Requests must name it by an address,\n"
    "localhost or a --host NAME; pages of other origins may change the matrix only\n"
    "when allowed with --allow-origin. Clients may add matrices on the serial\n"
    "ports the system lists and those named with --allow-serial. With --mqtt it also publishes the "
    "matrix on\n"
    "an MQTT broker (mqtt://HOST[:PORT] or mqtts://) and takes commands there;\n"
    "--ha-discovery announces it to Home Assistant.\n";

// Every refusal carries exit code 2, with the reason first and the usage after it.
ServiceParse Refuse(const QString& why)
{
    return ServiceParse{std::nullopt, QStringLiteral("matrix-service: %1\n%2").arg(why, kUsage), 2};
}
} // namespace

ServiceParse ParseServiceArguments(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption serial(QStringLiteral("serial"), QString(), QStringLiteral("PATH"));
    const QCommandLineOption tcp(QStringLiteral("tcp"), QString(), QStringLiteral("ADDR"));
    const QCommandLineOption matrix(QStringLiteral("matrix"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption name(QStringLiteral("name"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption config(QStringLiteral("config"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption allowSerial(QStringLiteral("allow-serial"), QString(),
                                         QStringLiteral("PATH"));
    const QCommandLineOption listen(QStringLiteral("listen"), QString(), QStringLiteral("ADDR"));
    const QCommandLineOption tokenFile(QStringLiteral("token-file"), QString(),
                                       QStringLiteral("FILE"));
    const QCommandLineOption followMs(QStringLiteral("follow-ms"), QString(), QStringLiteral("MS"));
    const QCommandLineOption rate(QStringLiteral("rate"), QString(), QStringLiteral("N"));
    const QCommandLineOption perAddress(QStringLiteral("connections-per-address"), QString(),
                                        QStringLiteral("N"));
    const QCommandLineOption trace(QStringLiteral("trace"), QString());
    const QCommandLineOption host(QStringLiteral("host"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption allowOrigin(QStringLiteral("allow-origin"), QString(),
                                         QStringLiteral("ORIGIN"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version(QStringLiteral("version"), QString());
    // Only the options declared here; the broker's come from MqttCommandLineOptions, and both are
    // joined the same way when the parser is set up and when valueOptions is built.
    const QList<QCommandLineOption> known{
        serial,   tcp,  matrix,     name,  config, allowSerial, listen, tokenFile,
        followMs, rate, perAddress, trace, host,   allowOrigin, help,   version};
    parser.addOptions(known + MqttCommandLineOptions());
    if (!parser.parse(arguments))
        return Refuse(parser.errorText());
    if (parser.isSet(help))
        return ServiceParse{std::nullopt, QString::fromLatin1(kUsage), 0};
    if (parser.isSet(version))
        return ServiceParse{std::nullopt, QStringLiteral("matrix-service %1\n").arg(MATRIX_VERSION),
                            0};
    if (!parser.positionalArguments().isEmpty())
        return Refuse(QStringLiteral("unexpected '%1'").arg(parser.positionalArguments()[0]));

    ServiceOptions options;
    QSet<QString> valueOptions;
    // The first name of each option that takes a value goes with the raw arguments to
    // ReadRackTargets.
    for (const QCommandLineOption& option : known + MqttCommandLineOptions()) {
        if (!option.valueName().isEmpty())
            valueOptions += option.names().constFirst();
    }
    QString rackProblem;
    const auto matrices = ReadRackTargets(arguments, valueOptions, rackProblem);
    if (!matrices)
        return Refuse(rackProblem);
    if (parser.isSet(config)) {
        options.configFile = parser.value(config);
        // A file not there yet is a rack not set up yet: matrices added
        // while the service runs start it.
        if (QFileInfo::exists(options.configFile)) {
            const auto kept = ReadRackConfig(options.configFile, rackProblem);
            // A file that is there but cannot be read refuses the start.
            if (!kept)
                return Refuse(rackProblem);
            options.fromConfig = *kept;
        }
    }
    // A rack file alone, even one not there yet, is enough: the rack then starts empty.
    if (matrices->isEmpty() && options.configFile.isEmpty())
        return Refuse(QStringLiteral("give a matrix: --serial, --tcp or --matrix"));
    // Only clashes between the command line and the file are checked here, by name.
    for (const NamedTarget& given : *matrices) {
        for (const NamedTarget& kept : options.fromConfig) {
            if (given.name == kept.name)
                return Refuse(QStringLiteral("two matrices are called '%1', one in %2: give "
                                             "this one another --name")
                                  .arg(given.name, options.configFile));
        }
    }
    // Only command-line TCP targets are checked for a dotted address; those read from the file are
    // not checked again here.
    for (const NamedTarget& each : *matrices) {
        if (each.target.transport == Transport::Tcp && !IsDottedIpv4(each.target.where))
            return Refuse(QStringLiteral("--tcp needs a dotted IPv4 address, not '%1'")
                              .arg(each.target.where));
    }
    options.matrices = *matrices;
    // A serial port the operator named is one clients may add again.
    options.allowedSerial = parser.values(allowSerial);
    // Ports from the file and from the command line both join the list, so a matrix removed while
    // the service runs can be added back on its port.
    for (const NamedTarget& each : options.fromConfig + options.matrices) {
        if (each.target.transport == Transport::Serial)
            options.allowedSerial << each.target.where;
    }

    if (parser.isSet(listen)) {
        const QString text = parser.value(listen);
        const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
        bool portOk = false;
        const uint port = text.mid(colon + 1).toUInt(&portOk);
        const QHostAddress address(text.left(colon));
        // toUInt takes values far above 65535, and quint16 would wrap them: 65536 would become
        // port 0.
        if (colon < 0 || !portOk || port > 65535 || address.isNull())
            return Refuse(
                QStringLiteral("--listen needs ADDR:PORT, as 127.0.0.1:8080, not '%1'").arg(text));
        options.listenAddress = address;
        options.listenPort = quint16(port);
    }
    if (parser.isSet(tokenFile)) {
        QString problem;
        const auto token = ReadTokenFile(parser.value(tokenFile), problem);
        if (!token)
            return Refuse(problem);
        options.token = *token;
    }
    if (!options.listenAddress.isLoopback() && options.token.isEmpty())
        return Refuse(QStringLiteral("listening on %1 lets other machines in: give --token-file")
                          .arg(options.listenAddress.toString()));
    // --follow-ms and --rate share one check: a whole number, 0 or more, where 0 means never
    // following or no limit. The field is written before the check, but a bad value refuses the
    // whole parse.
    for (const auto& [option, field] :
         {std::pair{&followMs, &options.followMs}, std::pair{&rate, &options.ratePerSecond}}) {
        if (!parser.isSet(*option))
            continue;
        bool ok = false;
        *field = parser.value(*option).toInt(&ok);
        if (!ok || *field < 0)
            return Refuse(QStringLiteral("--%1 needs a whole number, 0 or more")
                              .arg(option->names().constFirst()));
    }
    if (parser.isSet(perAddress)) {
        bool ok = false;
        options.connectionsPerAddress = parser.value(perAddress).toInt(&ok);
        // 1..kMostConnections, that is 1..128: one address may not hold more than the service
        // holds in all.
        if (!ok || options.connectionsPerAddress < 1 ||
            options.connectionsPerAddress > kMostConnections)
            return Refuse(QStringLiteral("--connections-per-address needs a number 1..%1")
                              .arg(kMostConnections));
    }
    // A name passes when strict QUrl reads it back as the same host in lower case: "Panel.Local"
    // gives "panel.local" and is kept in lower case, "panel.local:80" fails on its colon, and a
    // name QUrl rewrites or rejects gives another host and fails.
    for (const QString& name : parser.values(host)) {
        // A name as a browser sends it in Host, without the port.
        if (name.contains(QLatin1Char(':')) ||
            QUrl(QStringLiteral("http://") + name, QUrl::StrictMode).host() != name.toLower())
            return Refuse(
                QStringLiteral("--host needs a host name without a port, not '%1'").arg(name));
        options.hostNames << name.toLower();
    }
    for (const QString& origin : parser.values(allowOrigin)) {
        const QUrl url(origin, QUrl::StrictMode);
        if (!url.isValid() ||
            (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https")) ||
            url.host().isEmpty() || !url.path().isEmpty() || url.hasQuery() ||
            !url.userInfo().isEmpty())
            return Refuse(QStringLiteral("--allow-origin needs an origin as "
                                         "http://panel.local:8000, not '%1'")
                              .arg(origin));
        options.allowedOrigins << origin;
    }
    options.trace = parser.isSet(trace);
    QString mqttProblem;
    // A problem is told by its text: any non-empty text refuses, whatever came back.
    options.mqtt = ReadMqttOptions(parser, mqttProblem);
    if (!mqttProblem.isEmpty())
        return Refuse(mqttProblem);
    // --mqtt-id is refused with more than one matrix, or with a rack file, which may gain matrices
    // while the service runs.
    if (options.mqtt && !options.mqtt->id.isEmpty() &&
        (options.matrices.size() + options.fromConfig.size() > 1 || !options.configFile.isEmpty()))
        return Refuse(QStringLiteral("--mqtt-id names one matrix; in a rack each matrix's "
                                     "topics go by its --name"));
    if (options.mqtt)
        options.mqtt->instance =
            QStringLiteral("%1:%2:%3")
                .arg(QSysInfo::machineHostName(), options.listenAddress.toString())
                .arg(options.listenPort);
    return ServiceParse{options, {}, 0};
}
