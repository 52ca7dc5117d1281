/*
 * Turns the simulator's command line into a checked SimOptions. The table of option texts feeds
 * QCommandLineParser, each option with its fallback as the default value; the values are then
 * parsed and range-checked one after another, and the first bad one sets `problem` and ends the
 * parse with nullopt. Matrix 1's MAC comes from OwnMac unless --mac gives one, and a given MAC
 * must leave room in its last byte for one step per matrix.
 */
#include "SimOptions.h"

#include "MacText.h"

#include <QCommandLineParser>

#include <unistd.h>

namespace {

// Every simulator on a machine hears every discovery broadcast, so each one
// carries MACs of its own: locally administered, from the process id and the
// TCP address, with room for --count in the last byte.
MacAddress OwnMac(const QHostAddress& base)
{
    const auto pid = static_cast<quint32>(::getpid());
    const quint32 mixed = pid ^ (base.toIPv4Address() << 16);
    // The last byte starts at 0x01, so with --count at most 200 matrix k carries 0x01 + k - 1, at
    // most 0xC8, and it never wraps.
    return {0x02,
            static_cast<std::uint8_t>(mixed >> 24),
            static_cast<std::uint8_t>(mixed >> 16),
            static_cast<std::uint8_t>(mixed >> 8),
            static_cast<std::uint8_t>(mixed),
            0x01};
}

// Text for one QCommandLineOption: an empty valueName makes it a flag, and fallback becomes the
// value reported when the option is absent.
struct OptionText {
    const char* name;
    const char* description;
    const char* valueName; // empty for a flag
    const char* fallback;
};

// The options are added to the parser in this order, after the help and version options.
const OptionText kOptions[] = {
    {"tcp",
     "TCP address of matrix 1 (default 127.0.0.1:8000); matrix k listens k-1 addresses above it.",
     "ADDR:PORT", "127.0.0.1:8000"},
    {"count", "Serve N matrices (1..200).", "N", "1"},
    {"size", "Inputs x outputs, each 1..8 (default 4x4).", "IxO", "4x4"},
    {"pty-link", "Link PATH to matrix 1's pseudo-terminal.", "PATH", ""},
    {"pty-each",
     "Give every matrix a pseudo-terminal, not only matrix 1 (a pty line each, in order).", "", ""},
    {"line-rate", "Pace the pseudo-terminal at 19200 8N2.", "", ""},
    {"no-udp", "No discovery or configuration.", "", ""},
    {"udp-address", "Loopback address to receive discovery on (default 127.255.255.255).", "ADDR",
     "127.255.255.255"},
    {"fault", "A control line applied at start (repeatable).", "LINE", ""},
    {"dump-firmware", "Keep PATH updated with the firmware received.", "PATH", ""},
    {"mac",
     "MAC of matrix 1, as 02:4D:58:53:00:01; matrix k carries k-1 more in its last byte. "
     "Default: one of this process's own.",
     "MAC", ""},
    {"verbose", "Log every frame both ways on standard error.", "", ""},
};

} // namespace

std::optional<SimOptions> ParseSimOptions(const QStringList& arguments, QString& problem)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A simulated HDMI matrix (4x4 unless --size) on TCP, a pseudo-terminal and UDP, with "
        "scriptable faults.\n"
        "Control lines on standard input (type 'help'); '@K line' addresses matrix K only."));
    parser.addHelpOption();
    parser.addVersionOption();
    for (const OptionText& option : kOptions) {
        QCommandLineOption made(QLatin1String(option.name), QLatin1String(option.description),
                                QLatin1String(option.valueName), QLatin1String(option.fallback));
        parser.addOption(made);
    }
    // process() handles --help and --version itself, and also an unknown option or a missing
    // value, so only the values' content is checked below.
    parser.process(arguments);

    SimOptions options;
    const QString tcpText = parser.value(QStringLiteral("tcp"));
    const qsizetype colon = tcpText.lastIndexOf(QLatin1Char(':'));
    options.firstAddress = QHostAddress(tcpText.left(colon));
    bool portOk = false;
    const uint port = tcpText.mid(colon + 1).toUInt(&portOk);
    // The address must be IPv4, and toUInt accepts numbers above 65535, so the range is checked
    // here before the narrowing cast.
    if (colon < 0 || options.firstAddress.protocol() != QAbstractSocket::IPv4Protocol || !portOk ||
        port > 65535) {
        problem = QStringLiteral("--tcp needs IPv4ADDR:PORT, not '%1'").arg(tcpText);
        return std::nullopt;
    }
    options.port = static_cast<quint16>(port);
    bool countOk = false;
    options.matrices = parser.value(QStringLiteral("count")).toInt(&countOk);
    if (!countOk || options.matrices < 1 || options.matrices > 200) {
        problem = QStringLiteral("--count needs 1..200");
        return std::nullopt;
    }
    // "8x8" splits into two parts; "4x4x4" gives three and "4" gives one, and value(1) is then
    // empty and fails toInt, so each of these is rejected.
    const QStringList size = parser.value(QStringLiteral("size")).split(QLatin1Char('x'));
    bool inputsOk = false;
    bool outputsOk = false;
    options.inputs = size.value(0).toInt(&inputsOk);
    options.outputs = size.value(1).toInt(&outputsOk);
    if (size.size() != 2 || !inputsOk || !outputsOk || options.inputs < 1 || options.inputs > 8 ||
        options.outputs < 1 || options.outputs > 8) {
        problem = QStringLiteral("--size needs INPUTSxOUTPUTS, each 1..8, like 8x8");
        return std::nullopt;
    }
    options.udp = !parser.isSet(QStringLiteral("no-udp"));
    options.udpListen = QHostAddress(parser.value(QStringLiteral("udp-address")));
    // The address is checked only when UDP is on; the default broadcast address is accepted by
    // name as well as any loopback address.
    if (options.udp && !options.udpListen.isLoopback() &&
        options.udpListen != QHostAddress(QStringLiteral("127.255.255.255"))) {
        problem = QStringLiteral("--udp-address must be in 127.0.0.0/8");
        return std::nullopt;
    }
    // The derived MAC is computed from the TCP address first and is replaced only when --mac is
    // set.
    options.firstMac = OwnMac(options.firstAddress);
    if (parser.isSet(QStringLiteral("mac"))) {
        const auto given = ParseMac(parser.value(QStringLiteral("mac")).toStdString());
        // The last byte plus count - 1 must stay within a byte: a last byte of 0xF0 allows --count
        // up to 16 (0xF0 + 15 = 0xFF), and --count 20 is rejected (0xF0 + 19 = 0x103).
        if (!given || int((*given)[5]) + options.matrices - 1 > 0xFF) {
            problem = QStringLiteral("--mac needs six hex bytes like 02:4D:58:53:00:01, with "
                                     "room for --count in the last");
            return std::nullopt;
        }
        options.firstMac = *given;
    }
    options.ptyLink = parser.value(QStringLiteral("pty-link"));
    options.lineRate = parser.isSet(QStringLiteral("line-rate"));
    options.ptyEach = parser.isSet(QStringLiteral("pty-each"));
    // Every --fault given is kept, in command-line order, for main to apply at start.
    options.faults = parser.values(QStringLiteral("fault"));
    options.firmwareDump = parser.value(QStringLiteral("dump-firmware"));
    options.verbose = parser.isSet(QStringLiteral("verbose"));
    return options;
}
