/*
 * Parses the command line into ParsedOptions before the application object exists. Help, version
 * and every error set exitNow with the text to print. A parse error, a stray positional argument
 * or a malformed --broadcast address set exit code 2, while help and version leave the exit code
 * untouched. Otherwise the broadcast address, any number of --port paths, the screenshot directory
 * and the trace flag go into the options, and the run goes on.
 */
#include "ProgramOptions.h"

#include "Link.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

ParsedOptions ParseProgramOptions(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Controller for 4x4 HDMI matrix switchers over a serial port or TCP."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption broadcast(
        QStringLiteral("broadcast"),
        QStringLiteral("Send the matrix search and configuration to ADDR only (default: to "
                       "255.255.255.255 and the broadcast address of every network)."),
        QStringLiteral("ADDR"));
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("Also offer the serial port at PATH (repeatable), e.g. a pseudo-terminal."),
        QStringLiteral("PATH"));
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Write a PNG of every page and popup into DIR and exit."),
        QStringLiteral("DIR"));
    const QCommandLineOption trace(
        QStringLiteral("trace"),
        QStringLiteral("Show every frame sent and received, and what the link does, on standard "
                       "error."));
    parser.addOptions({broadcast, port, screenshot, trace});

    ParsedOptions parsed;
    // parse() only reports failure, for an unknown option or a missing value for example. The
    // error text, with a newline, is carried out to the caller.
    if (!parser.parse(arguments)) {
        parsed.exitNow = true;
        parsed.exitCode = 2;
        parsed.output = parser.errorText() + QStringLiteral("\n");
        return parsed;
    }
    // Checked in order: help wins over version, and both win over the positional and --broadcast
    // checks.
    if (parser.isSet(help)) {
        parsed.exitNow = true;
        // Parsed before the application exists, Qt has no name of its own
        // to show; the usage line names the program.
        static const QRegularExpression usage(QStringLiteral("^Usage: \\S+"));
        parsed.output = parser.helpText().replace(usage, QStringLiteral("Usage: ") +
                                                             QCoreApplication::applicationName());
        return parsed;
    }
    if (parser.isSet(version)) {
        parsed.exitNow = true;
        parsed.output = QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                      QCoreApplication::applicationVersion());
        return parsed;
    }
    // Only the first stray argument is named in the message.
    if (!parser.positionalArguments().isEmpty()) {
        parsed.exitNow = true;
        parsed.exitCode = 2;
        parsed.output = QStringLiteral("Unexpected argument '%1'; see --help\n")
                            .arg(parser.positionalArguments().first());
        return parsed;
    }
    // Without --broadcast, the settings keep their default broadcast address.
    if (parser.isSet(broadcast)) {
        const QString address = parser.value(broadcast);
        if (!IsDottedIpv4(address)) {
            parsed.exitNow = true;
            parsed.exitCode = 2;
            parsed.output =
                QStringLiteral("--broadcast needs a dotted IPv4 address, not '%1'\n").arg(address);
            return parsed;
        }
        parsed.options.settings.broadcastAddress = address;
    }
    // values() lists every --port in the order given, and is empty when none is given; value()
    // gives an empty string when --screenshot is absent.
    parsed.options.settings.portPaths = parser.values(port);
    parsed.options.screenshotDir = parser.value(screenshot);
    parsed.options.trace = parser.isSet(trace);
    return parsed;
}
