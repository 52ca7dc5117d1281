/*
 * Parses matrixctl's command line into a CtlRequest or a refusal. ReadArguments reads the options
 * with QCommandLineParser, joins a group word (edid, scene, matrix) with the next word into the
 * command name, and answers --version and --help. It then checks the link options and passes the
 * remaining words to the parse function of the command's kCommands entry, which fills the request
 * fields its runner needs. A --service request skips those parse functions and keeps its raw words
 * for the service. Every refusal carries kBadUsage and a message, and ParseCtlArguments also
 * reports whether --json was seen.
 */
#include "CtlRequest.h"

#include "ByteView.h"
#include "CtlCommands.h"
#include "CtlMatrices.h"
#include "CtlNames.h"
#include "CtlRunner.h"
#include "CtlScenes.h"
#include "EdidPresets.h"
#include "FirmwareImage.h"
#include "Link.h"
#include "MacText.h"
#include "NetConfigForm.h"
#include "RegularFile.h"
#include "ServiceCalls.h"
#include "TokenFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QUrl>

namespace {

CtlParse Refuse(const QString& why)
{
    // A refusal holds no request, exits with kBadUsage, has no text to print, and carries why as
    // its problem; the --version and --help answers use the third field for their text instead.
    return {std::nullopt, kBadUsage, {}, why};
}

// A host name as DNS takes it, or a dotted IPv4 address.
bool IsHostName(const QString& text)
{
    // Each label starts with a letter or digit and runs to at most 63 characters, with hyphens
    // allowed after the first; one trailing dot is accepted. "matrix-1.local." matches and
    // "-matrix" does not. A dotted IPv4 address matches too, and the size check bounds the whole
    // name at 253 characters.
    static const QRegularExpression name(QStringLiteral(
        "^[A-Za-z0-9]([A-Za-z0-9-]{0,62})(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,62}))*\\.?$"));
    return !text.isEmpty() && text.size() <= 253 && name.match(text).hasMatch();
}

// The names of the request's matrix; none when the store cannot be read.
PortNames StoredNames(const CtlRequest& request, QString& problem)
{
    // A store that cannot be read sets problem and gives empty names, so each caller decides
    // whether that is fatal: ParseRoute refuses, ParseRouting ignores it.
    return MatrixStore(MatrixStore::DefaultPath())
        .Names(MatrixKey(request), problem)
        .value_or(PortNames{});
}

int OutputOf(const QString& text)
{
    const QString upper = text.toUpper();
    // Only a single letter A..D, in either case, counts here: "b" gives 2, while "E" or "AB" give
    // 0. Names and the ports of wider matrices are left to ResolvePort.
    if (upper.size() == 1 && upper[0] >= QLatin1Char('A') && upper[0] <= QLatin1Char('D'))
        return upper[0].unicode() - 'A' + 1;
    return 0;
}

int InputOf(const QString& text)
{
    bool ok = false;
    const int input = text.toInt(&ok);
    // Only 1..4 counts; "5", "0" or "one" give -1.
    return ok && input >= 1 && input <= 4 ? input : -1;
}

// 1..4, or 0 for "all"; -1 for anything else.
int TargetOf(const QString& text)
{
    // The comparison ignores case, so "ALL" and "All" also give 0.
    return text.compare(QStringLiteral("all"), Qt::CaseInsensitive) == 0 ? 0 : InputOf(text);
}

QString TakesNothing(const QStringList& words, const CtlFlags&, CtlRequest& request)
{
    // Serves every command that takes no positional words; the message names the command as it was
    // joined, e.g. "edid status".
    return words.isEmpty() ? QString()
                           : QStringLiteral("%1 takes no arguments").arg(request.command);
}

QString ParseRoute(const QStringList& words, const CtlFlags&, CtlRequest& request)
{
    // "route all" with the wrong number of words gets its own message before the general one.
    if (words.value(0).compare(QStringLiteral("all"), Qt::CaseInsensitive) == 0 &&
        words.size() != 2)
        return QStringLiteral("route all needs one input: route all INPUT (1..4 or its name)");
    if (words.size() != 2)
        return QStringLiteral("route needs an output A..D and an input 1..4, or their names: "
                              "route OUTPUT INPUT");
    QString problem;
    const bool everyOutput = words[0].compare(QStringLiteral("all"), Qt::CaseInsensitive) == 0;
    // The store is read only for a port given by its name, or past a 4x4.
    if ((!everyOutput && !OutputOf(words[0])) || InputOf(words[1]) < 1) {
        request.names = StoredNames(request, problem);
        request.size = KnownSize(request);
    }
    // Here problem can only have been set by StoredNames, so an unreadable store refuses any route
    // that needed it.
    if (!problem.isEmpty())
        return problem;
    // Output 0 stands for every output. ResolvePort returns 0 with problem set when a word does
    // not resolve, and the input below is resolved the same way against the same names and size.
    request.output =
        everyOutput ? 0 : ResolvePort(words[0], false, request.names, request.size, problem);
    if (!everyOutput && !request.output)
        return problem;
    if (!(request.input = ResolvePort(words[1], true, request.names, request.size, problem)))
        return problem;
    return {};
}

QString ParseRouting(const QStringList& words, const CtlFlags& flags, CtlRequest& request)
{
    QString ignored;
    // Names are shown where there are any; a store that cannot be read
    // leaves the routing as it is.
    request.names = StoredNames(request, ignored);
    return TakesNothing(words, flags, request);
}

QString ParseName(const QStringList& words, const CtlFlags&, CtlRequest& request)
{
    // Only the exact lower-case words "input" and "output" pick a side; any other first word is
    // refused with the usage text.
    const bool input = words.value(0) == QStringLiteral("input");
    const bool output = words.value(0) == QStringLiteral("output");
    request.nameInput = input;
    request.size = KnownSize(request);
    // The port is read before the checks so that Holds can test it against the remembered size,
    // and the refusal lists that size's ranges for both sides.
    request.namePort = input ? words.value(1).toInt() : OutputOfLetter(words.value(1));
    if ((!input && !output) || !request.size.Holds(input, request.namePort) || words.size() < 2 ||
        words.size() > 3)
        return QStringLiteral("name needs input %1 or output %2 and a name (none takes "
                              "the name away)")
            .arg(request.size.Range(true), request.size.Range(false));
    // A missing third word leaves the name empty, which is the form the usage text gives for
    // taking a name away.
    request.name = words.value(2);
    return {};
}

QString ParseEdidSet(const QStringList& words, const CtlFlags&, CtlRequest& request)
{
    // The preset is looked up by its lower-case name; QStringList::indexOf gives -1 for a name it
    // does not know. A number 1..15 overrides that lookup and counts from 1, so "3" gives preset
    // index 2.
    request.preset = static_cast<int>(EdidPresetNames().indexOf(words.value(1).toLower()));
    bool numbered = false;
    const int number = words.value(1).toInt(&numbered);
    if (numbered && number >= 1 && number <= 15)
        request.preset = number - 1;
    // The target is parsed inside the condition only after the word count is checked, so words[0]
    // always exists when it is read.
    if (words.size() != 2 || (request.input = TargetOf(words[0])) < 0 || request.preset < 0)
        return QStringLiteral("edid set needs a target 1..4 or all and a preset (%1)")
            .arg(EdidPresetNames().join(QStringLiteral(", ")));
    return {};
}

QString ParseEdidCopy(const QStringList& words, const CtlFlags&, CtlRequest& request)
{
    // The output must be a plain letter A..D here; no name lookup is done. The target accepts 1..4
    // or all.
    if (words.size() != 2 || !(request.output = OutputOf(words[0])) ||
        (request.input = TargetOf(words[1])) < 0)
        return QStringLiteral("edid copy needs an output A..D and a target 1..4 or all");
    return {};
}

QString ParseEdidLoad(const QStringList& words, const CtlFlags&, CtlRequest& request)
{
    // The word count and the target are checked before the file is opened, so a bad target never
    // causes the file to be read.
    if (words.size() != 2 || (request.input = TargetOf(words[1])) < 0)
        return QStringLiteral("edid load needs a file and a target 1..4 or all");
    const RegularFile file = ReadRegularFile(words[0], qint64(kEdidImageSize) + 1);
    if (!file.problem.isEmpty())
        return QStringLiteral("%1: %2").arg(file.problem, words[0]);
    // EdidFromFile decides whether the bytes read form an image a matrix can take. The request
    // keeps both the parsed image and the path.
    const auto image = EdidFromFile(AsBytes(file.bytes));
    if (!image)
        return QStringLiteral("%1 is not an EDID a matrix can take").arg(words[0]);
    request.edid = *image;
    request.path = words[0];
    return {};
}

QString ParseBeep(const QStringList& words, const CtlFlags&, CtlRequest& request)
{
    // Exactly one word is accepted, "on" or "off", in lower case only.
    if (words.size() != 1 ||
        (words[0] != QStringLiteral("on") && words[0] != QStringLiteral("off")))
        return QStringLiteral("beep needs on or off");
    request.beepOn = words[0] == QStringLiteral("on");
    return {};
}

QString ParseFactoryReset(const QStringList& words, const CtlFlags& flags, CtlRequest&)
{
    // Any extra word also brings the --yes message.
    if (!words.isEmpty() || !flags.yes)
        return QStringLiteral("factory-reset changes every setting: confirm with --yes");
    return {};
}

QString ParseUpgrade(const QStringList& words, const CtlFlags&, CtlRequest& request)
{
    if (words.size() != 1)
        return QStringLiteral("upgrade needs a firmware file");
    const RegularFile file = ReadRegularFile(words[0], qint64(kFirmwareCapacity));
    if (!file.problem.isEmpty())
        return QStringLiteral("%1: %2").arg(file.problem, words[0]);
    // An empty file or one larger than kFirmwareCapacity is refused before scrambling.
    if (file.size == 0 || file.size > qint64(kFirmwareCapacity))
        return QStringLiteral("upgrade needs a firmware file of 1 to %1 bytes")
            .arg(kFirmwareCapacity);
    // The firmware is scrambled first and then walked part by part. PartAt gives the part at
    // offset, and offset moves on to that part's end. A part numbered 0 ends the walk, or refuses
    // the file if it comes at offset 0. Each part's packet count, LastPacket() + 1, must fit
    // within kMaxPacketsPerPart.
    request.firmware = ScrambleFirmware(AsBytes(file.bytes));
    for (std::size_t offset = 0; offset < request.firmware.size();) {
        const FirmwarePart part = PartAt(request.firmware, offset);
        if (part.number == 0 && offset == 0)
            return QStringLiteral("%1 holds no firmware part").arg(words[0]);
        if (part.number == 0)
            break;
        if (part.LastPacket() + 1 > kMaxPacketsPerPart)
            return QStringLiteral("part %1 of %2 is too long").arg(part.number).arg(words[0]);
        offset = part.end;
    }
    request.path = words[0];
    return {};
}

QString ParseNetConfig(const QStringList& words, const CtlFlags& flags, CtlRequest& request)
{
    const auto mac = ParseMac(words.value(0).toStdString());
    // Besides needing exactly one word that parses as a MAC, this refuses when --dhcp and --static
    // are both given or both missing: dhcp equals fixed.has_value() in exactly those two cases.
    if (words.size() != 1 || !mac || flags.dhcp == flags.fixed.has_value())
        return QStringLiteral("netconfig needs a MAC (02:4D:58:53:00:01 or 024D58530001) and "
                              "--dhcp or --static IP");
    NetConfigForm form;
    form.matrixMac = MacDigits(*mac);
    form.automatic = flags.dhcp;
    // A --static value that does not split into four dot-separated parts leaves every octet empty,
    // as it does under --dhcp; CheckNetConfig then judges the form.
    const QStringList octets = flags.fixed.value_or(QString()).split(QLatin1Char('.'));
    for (std::size_t i = 0; i < form.octets.size(); ++i)
        form.octets[i] = octets.size() == 4 ? octets[int(i)].toStdString() : std::string();
    // Without --new-mac the matrix keeps the MAC it was addressed by. The MAC's digits fill
    // macBytes two hex digits per byte, in order.
    const auto given = flags.newMac ? ParseMac(flags.newMac->toStdString()) : mac;
    if (!given)
        return QStringLiteral("--new-mac needs six hex bytes like 02:4D:58:53:00:01");
    const std::string digits = MacDigits(*given);
    for (std::size_t i = 0; i < form.macBytes.size(); ++i)
        form.macBytes[i] = digits.substr(2 * i, 2);
    // allowLoopback is set for the check only when the --broadcast address is a loopback address.
    form.allowLoopback = IsLoopbackIpv4(request.broadcast);
    const NetConfigCheck check = CheckNetConfig(form);
    if (!check.request)
        return QString::fromStdString(check.error);
    request.configuration = form;
    // target is the MAC used to find the matrix, while the form carries the MAC the matrix is
    // given, which differs only with --new-mac.
    request.target = *mac;
    return {};
}

QString ParseSceneName(const QStringList& words, const CtlFlags&, CtlRequest& request)
{
    if (words.size() != 1)
        return QStringLiteral("%1 needs the scene's name").arg(request.command);
    request.scene = words[0];
    return {};
}

QString ParseSceneRename(const QStringList& words, const CtlFlags&, CtlRequest& request)
{
    if (words.size() != 2)
        return QStringLiteral("scene rename needs the scene's name and its new name");
    request.scene = words[0];
    request.sceneNewName = words[1];
    return {};
}

QString ParseSceneFile(const QStringList& words, const CtlFlags& flags, CtlRequest& request)
{
    // One parser serves both export and import; the message names whichever command was typed, and
    // --replace is recorded for either.
    if (words.size() != 1)
        return QStringLiteral("%1 needs a file").arg(request.command);
    request.path = words[0];
    request.replace = flags.replace;
    return {};
}

QString ParseMatrixName(const QStringList& words, const CtlFlags&, CtlRequest& request)
{
    if (words.size() != 1)
        return QStringLiteral("matrix name needs the name to give");
    request.name = words[0];
    return {};
}

using Runner = CtlRunner;
namespace Calls = ServiceCalls;

// Every command: its name, usage, one line of help, its words, and how it
// runs (on a link, on the store, through a service).
const CtlCommand kCommands[] = {
    {"route", "route OUTPUT INPUT",
     "Route INPUT (1..4, 1..8 on an 8x8, or its name) to OUTPUT (A..D, A..H on an 8x8, its "
     "name, or all).",
     ParseRoute, &Runner::Route, true, nullptr, Calls::Route},
    {"routing", "routing", "Print which input each output shows.", ParseRouting, &Runner::Routing,
     true, nullptr, Calls::Routing},
    {"status", "status", "Print which inputs and outputs have a device connected.", TakesNothing,
     &Runner::Status, true, nullptr, Calls::Status},
    {"edid set", "edid set TARGET PRESET",
     "Set an EDID preset (see below) or 'default' on input TARGET (1..4 or all).", ParseEdidSet,
     &Runner::Edid, true, nullptr, Calls::EdidSet},
    {"edid copy", "edid copy OUTPUT TARGET",
     "Copy the EDID of the display on OUTPUT (A..D) to TARGET (1..4 or all).", ParseEdidCopy,
     &Runner::Edid},
    {"edid load", "edid load FILE TARGET", "Write the EDID in FILE (128 or 256 bytes) to TARGET.",
     ParseEdidLoad, &Runner::Edid},
    {"edid status", "edid status", "Print what EDID each input presents.", TakesNothing,
     &Runner::EdidStatus, true, nullptr, Calls::EdidStatus},
    {"beep", "beep on|off", "Switch the key beep on or off.", ParseBeep, &Runner::Beep, true,
     nullptr, Calls::Beep},
    {"factory-reset", "factory-reset --yes", "Reset the matrix to its factory settings.",
     ParseFactoryReset, &Runner::FactoryReset},
    {"info", "info", "Print the matrix's type, size and firmware version.", TakesNothing,
     &Runner::Info, true, nullptr, Calls::Info},
    {"upgrade", "upgrade FILE", "Write the firmware in FILE into the matrix.", ParseUpgrade,
     &Runner::Upgrade},
    {"search", "search [--broadcast ADDR] [--wait MS]", "List the matrices that answer.",
     TakesNothing, &Runner::Search, false},
    {"netconfig", "netconfig MAC --dhcp | --static IP [--new-mac MAC] [--broadcast ADDR]",
     "Give the matrix with MAC automatic or static addressing (and a new MAC).", ParseNetConfig,
     &Runner::NetConfig, false},
    {"name", "name input|output PORT [NAME]",
     "Call input PORT (1..4, up to 8) or output PORT (A..D, up to H) of this matrix NAME; no "
     "NAME takes the name away. Nothing is sent to the matrix.",
     ParseName, nullptr, true, RunName, Calls::Name},
    {"names", "names", "Print what the ports of this matrix are called.", TakesNothing, nullptr,
     true, RunNames, Calls::Names},
    {"matrix list", "matrix list", "Print the matrices remembered, with their links.", TakesNothing,
     nullptr, true, RunMatrixList},
    {"matrix name", "matrix name NAME",
     "Call this matrix NAME, for --matrix NAME. Nothing is sent to the matrix.", ParseMatrixName,
     nullptr, true, RunMatrixName},
    {"scene save", "scene save NAME",
     "Read the routing of every output and keep it as the scene NAME.", ParseSceneName,
     &Runner::SceneSave, true, nullptr, Calls::SceneSave},
    {"scene recall", "scene recall NAME",
     "Switch the outputs that differ from the scene NAME, then read back which took.",
     ParseSceneName, &Runner::SceneRecall, true, nullptr, Calls::SceneRecall},
    {"scene delete", "scene delete NAME", "Forget the scene NAME.", ParseSceneName, nullptr, true,
     RunSceneDelete, Calls::SceneDelete},
    {"scene rename", "scene rename NAME NEW", "Call the scene NAME NEW.", ParseSceneRename, nullptr,
     true, RunSceneRename},
    {"scene list", "scene list", "Print the scenes of this matrix.", TakesNothing, nullptr, true,
     RunSceneList, Calls::SceneList},
    {"scene export", "scene export FILE", "Write the scenes and port names to FILE.",
     ParseSceneFile, nullptr, true, RunSceneExport},
    {"scene import", "scene import FILE [--replace]",
     "Take the scenes and port names of FILE; --replace lets them replace others.", ParseSceneFile,
     nullptr, true, RunSceneImport},
};

// The usage line every help starts with.
QString UsageStart()
{
    return QStringLiteral(
        "Usage: matrixctl [--tcp ADDR | --serial PATH | --matrix NAME | --service "
        "URL [--matrix NAME] [--token-file FILE]] [--json] [--trace] ");
}

QString Help(const QString& command)
{
    // An exact command gets its usage and help line, and "edid set" also lists the preset names.
    if (const CtlCommand* entry = FindCtlCommand(command))
        return UsageStart() + QLatin1String(entry->usage) + QStringLiteral("\n\n") +
               QLatin1String(entry->text) +
               (command == QStringLiteral("edid set")
                    ? QStringLiteral("\nPresets: ") + EdidPresetNames().join(QStringLiteral(", "))
                    : QString()) +
               QStringLiteral("\n");
    // "edid", "scene", "matrix": the commands of that group.
    QString group;
    for (const CtlCommand& entry : kCommands) {
        // A group word matches every entry whose name starts with it plus a space, so "scene"
        // lists the scene commands, and the space keeps a prefix such as "ed" from matching "edid
        // set".
        if (QLatin1String(entry.name).startsWith(command + QLatin1Char(' ')))
            group += QStringLiteral("  %1\n      %2\n")
                         .arg(QLatin1String(entry.usage), QLatin1String(entry.text));
    }
    // An empty or unknown command matches no group and falls through to the full help.
    if (!command.isEmpty() && !group.isEmpty())
        return UsageStart() + command + QStringLiteral(" COMMAND ...\n\n") + group +
               QStringLiteral("\n'matrixctl %1 COMMAND --help' tells more of one.\n").arg(command);
    QString text =
        UsageStart() +
        QStringLiteral("COMMAND ...\n\nControls one HDMI matrix over TCP port 8000 or a serial "
                       "port; --matrix NAME reaches one remembered by name (matrix list); "
                       "--service URL sends the command to a matrix-service holding the matrix, "
                       "--matrix NAME beside it to the service's matrix of that name."
                       "\n\nCommands:\n");
    for (const CtlCommand& help : kCommands)
        text += QStringLiteral("  %1\n").arg(QLatin1String(help.usage));
    text += QStringLiteral(
        "\nExit codes: 0 done, 1 the matrix refused or did not answer, 2 bad usage or input, "
        "3 the link could not be opened or was lost, 4 the matrix is in standby.\n"
        "--json prints what was read or done as one JSON object or array on standard output, "
        "and an error as {\"ok\": false, \"error\": WORD, \"message\": TEXT}.\n"
        "--trace shows every frame and link event on standard error.\n"
        "'matrixctl COMMAND --help' tells more of one command.\n");
    return text;
}

// Why QCommandLineParser refused the arguments, with each option as it is
// typed: Qt names an unknown option without its dashes.
QString ParserProblem(const QCommandLineParser& parser)
{
    const QStringList unknown = parser.unknownOptionNames();
    // With no unknown option, Qt's own message is used, e.g. for an option given without its
    // value.
    if (unknown.isEmpty())
        return parser.errorText();
    const QString& name = unknown.first();
    // A one-letter name gets one dash and a longer one gets two: "x" shows as "-x" and "colour" as
    // "--colour".
    return QStringLiteral("unknown option '%1%2'; see --help")
        .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name);
}

} // namespace

const CtlCommand* FindCtlCommand(const QString& name)
{
    // A linear search by exact name, so a two-word command must be looked up joined, e.g. "edid
    // set".
    for (const CtlCommand& command : kCommands) {
        if (name == QLatin1String(command.name))
            return &command;
    }
    return nullptr;
}

bool ServiceOffers(const QString& command)
{
    const CtlCommand* entry = FindCtlCommand(command);
    // A command is offered through a service only if its entry has a service call.
    return entry && entry->service;
}

namespace {
// A command for a matrix-service: checked there, against its names.
CtlParse ServiceRequest(CtlRequest request, const QString& url, const QString& tokenFile,
                        const QStringList& words)
{
    // StrictMode rejects malformed URLs. Only http with a host is accepted, so an https URL or
    // "localhost:8080" without a scheme is refused.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme() != QStringLiteral("http") || parsed.host().isEmpty())
        return Refuse(
            QStringLiteral("--service needs an address as http://127.0.0.1:8080, not '%1'")
                .arg(url));
    if (!ServiceOffers(request.command))
        return Refuse(QStringLiteral("%1 is not offered through a service; reach the matrix with "
                                     "--tcp or --serial")
                          .arg(request.command));
    // The token file is optional. A file that cannot be read refuses the command, with the
    // reader's problem as the message.
    if (!tokenFile.isEmpty()) {
        QString problem;
        const auto token = ReadTokenFile(tokenFile, problem);
        if (!token)
            return Refuse(problem);
        request.token = *token;
    }
    request.serviceUrl = url;
    // The words are kept raw because the service checks them against its own names; no local parse
    // function runs for a service request.
    request.words = words;
    return {request, kDone, {}, {}};
}
} // namespace

namespace {
// The command line read; `json` tells whether --json was given, also when
// the rest is refused.
CtlParse ReadArguments(const QStringList& arguments, bool& jsonGiven)
{
    QCommandLineParser parser;
    // ParseAsOptions lets options follow the command's words, as in "matrixctl route A 1 --tcp
    // host".
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption tcp(QStringLiteral("tcp"), QString(), QStringLiteral("ADDR"));
    const QCommandLineOption serial(QStringLiteral("serial"), QString(), QStringLiteral("PATH"));
    const QCommandLineOption matrix(QStringLiteral("matrix"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption service(QStringLiteral("service"), QString(), QStringLiteral("URL"));
    const QCommandLineOption tokenFile(QStringLiteral("token-file"), QString(),
                                       QStringLiteral("FILE"));
    const QCommandLineOption json(QStringLiteral("json"), QString());
    const QCommandLineOption trace(QStringLiteral("trace"), QString());
    const QCommandLineOption yes(QStringLiteral("yes"), QString());
    const QCommandLineOption replace(QStringLiteral("replace"), QString());
    const QCommandLineOption broadcast(QStringLiteral("broadcast"), QString(),
                                       QStringLiteral("ADDR"));
    const QCommandLineOption wait(QStringLiteral("wait"), QString(), QStringLiteral("MS"));
    const QCommandLineOption dhcp(QStringLiteral("dhcp"), QString());
    const QCommandLineOption fixed(QStringLiteral("static"), QString(), QStringLiteral("IP"));
    const QCommandLineOption newMac(QStringLiteral("new-mac"), QString(), QStringLiteral("MAC"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version(QStringLiteral("version"), QString());
    parser.addOptions({tcp, serial, matrix, service, tokenFile, json, trace, yes, replace,
                       broadcast, wait, dhcp, fixed, newMac, help, version});
    const bool parsed = parser.parse(arguments);
    // jsonGiven is recorded before the parse result is checked, so even a refusal of the arguments
    // can be answered in JSON.
    jsonGiven = parser.isSet(json);
    if (!parsed)
        return Refuse(ParserProblem(parser));

    QStringList words = parser.positionalArguments();
    CtlRequest request;
    request.command = words.value(0);
    // A group word is joined with the next word: "edid set 1 default" gives the command "edid set"
    // and the words "1 default". A group word alone stays as it is, so --help can list the group.
    if ((request.command == QStringLiteral("edid") || request.command == QStringLiteral("scene") ||
         request.command == QStringLiteral("matrix")) &&
        words.size() > 1)
        request.command += QLatin1Char(' ') + words.value(1);
    // Drops as many words as the command holds, one more than its spaces: one for "route", two for
    // "edid set".
    words = words.mid(request.command.count(QLatin1Char(' ')) + 1);
    // --version and --help are answered before a command is required, so both work with no command
    // and with a group word alone.
    if (parser.isSet(version))
        return {std::nullopt, kDone, QStringLiteral("matrixctl %1\n").arg(MATRIX_VERSION), {}};
    if (parser.isSet(help))
        return {std::nullopt, kDone, Help(request.command), {}};
    if (request.command.isEmpty())
        return Refuse(QStringLiteral("give a command; see matrixctl --help"));

    request.json = parser.isSet(json);
    request.trace = parser.isSet(trace);
    if (parser.isSet(broadcast)) {
        request.broadcast = parser.value(broadcast);
        if (!IsDottedIpv4(request.broadcast))
            return Refuse(QStringLiteral("--broadcast needs a dotted IPv4 address"));
    }
    if (parser.isSet(wait)) {
        bool ok = false;
        request.waitMs = parser.value(wait).toInt(&ok);
        // The wait must parse as an integer in 0..600000; anything else is refused.
        if (!ok || request.waitMs < 0 || request.waitMs > 600000)
            return Refuse(QStringLiteral("--wait needs milliseconds, 0 to 600000"));
    }
    // These reach no one matrix: they need no link.
    const bool linkless = request.command == QStringLiteral("search") ||
                          request.command == QStringLiteral("netconfig") ||
                          request.command == QStringLiteral("matrix list");
    if (!linkless) {
        // With --service, --matrix names one matrix of the service's.
        const int links = int(parser.isSet(tcp)) + int(parser.isSet(serial)) +
                          int(parser.isSet(matrix) && !parser.isSet(service)) +
                          int(parser.isSet(service));
        if (links > 1)
            return Refuse(QStringLiteral("give only one link: --tcp ADDR, --serial PATH, --matrix "
                                         "NAME or --service URL"));
        if (links == 0)
            return Refuse(QStringLiteral("give the matrix with --tcp ADDR, --serial PATH, --matrix "
                                         "NAME or --service URL"));
        if (parser.isSet(matrix) && parser.isSet(service)) {
            request.serviceMatrix = parser.value(matrix);
            // The name passes only if percent-encoding leaves it unchanged, so spaces, slashes and
            // non-ASCII letters are refused.
            if (request.serviceMatrix.isEmpty() ||
                QUrl::toPercentEncoding(request.serviceMatrix, "-_") !=
                    request.serviceMatrix.toUtf8())
                return Refuse(QStringLiteral("--matrix takes the name the service gives the "
                                             "matrix: letters, digits, '-' and '_'"));
        }
        // A service request returns here, before the tcp or serial link is set up and before the
        // command's own parse function could run.
        if (parser.isSet(service))
            return ServiceRequest(request, parser.value(service),
                                  parser.isSet(tokenFile) ? parser.value(tokenFile) : QString(),
                                  words);
        request.tcpAddress = parser.value(tcp);
        request.serialPath = parser.value(serial);
        // Without --service, the store maps the name to "tcp:ADDR" or "serial:PATH", and
        // everything after the first colon becomes the address or path, so "tcp:host:8000" gives
        // "host:8000".
        if (parser.isSet(matrix)) {
            QString problem;
            const auto link =
                MatrixStore(MatrixStore::DefaultPath()).LinkOfName(parser.value(matrix), problem);
            if (!link)
                return Refuse(problem);
            const QString where = link->section(QLatin1Char(':'), 1);
            (link->startsWith(QStringLiteral("tcp:")) ? request.tcpAddress : request.serialPath) =
                where;
        }
        // The address check applies only when --tcp is given; an address taken from the store
        // under --matrix goes through unchecked here.
        if (parser.isSet(tcp) && !IsDottedIpv4(request.tcpAddress) &&
            !IsHostName(request.tcpAddress))
            return Refuse(QStringLiteral("--tcp needs a host name or a dotted IPv4 address, "
                                         "not '%1'")
                              .arg(request.tcpAddress));
    }

    // The command is looked up only after the link checks, so an unknown command given without a
    // link is refused for the missing link first.
    const CtlCommand* entry = FindCtlCommand(request.command);
    if (!entry)
        return Refuse(QStringLiteral("unknown command '%1'; see --help").arg(request.command));
    const CtlFlags flags{parser.isSet(yes), parser.isSet(replace), parser.isSet(dhcp),
                         parser.isSet(fixed) ? std::optional(parser.value(fixed)) : std::nullopt,
                         parser.isSet(newMac) ? std::optional(parser.value(newMac)) : std::nullopt};
    // The parse function fills the request fields its command needs, and any message it returns
    // refuses the whole command.
    if (const QString why = entry->parse(words, flags, request); !why.isEmpty())
        return Refuse(why);
    return {request, kDone, {}, {}};
}
} // namespace

CtlParse ParseCtlArguments(const QStringList& arguments)
{
    bool json = false;
    CtlParse parsed = ReadArguments(arguments, json);
    // json is copied onto every result, including refusals and the --help and --version answers.
    parsed.json = json;
    return parsed;
}
