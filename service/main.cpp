/*
 * Starts matrix-service: it parses the command line, builds a MatrixRack whose matrices share one
 * timer factory, settings and store, adds the rack file's matrices and then the command line's,
 * and serves them all through HttpFrontDoor. Stop signals are blocked before anything else so that
 * only StopSignals reads them. A stop closes the front door first, and the event loop exits only
 * once the rack has finished.
 */
#include "HttpFrontDoor.h"
#include "MatrixRack.h"
#include "MatrixStore.h"
#include "QtTimerHost.h"
#include "RackConfig.h"
#include "SerialPortPolicy.h"
#include "ServiceOptions.h"
#include "StopSignals.h"
#include "SystemTransports.h"
#include "Trace.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>
#include <csignal>

int main(int argc, char** argv)
{
    // First of all, before QCoreApplication or anything else can start a thread, as Block needs.
    StopSignals::Block();
    // A peer gone mid-write (a broker behind TLS among them) is an error to
    // handle, not a reason to end the service.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("matrix-service"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MATRIX_VERSION));
    const ServiceParse parsed = ParseServiceArguments(QCoreApplication::arguments());
    if (!parsed.options) {
        // Help and version go to stdout with code 0; a refusal goes to stderr with code 2.
        QTextStream(parsed.exitCode == 0 ? stdout : stderr) << parsed.output;
        return parsed.exitCode;
    }
    const ServiceOptions& options = *parsed.options;
    if (options.trace)
        EnableTrace();

    QtTimerFactory timers;
    ProgramSettings settings;
    MatrixStore store(MatrixStore::DefaultPath());
    RackContext context{timers,           settings,    store, CreateSystemTransports,
                        options.followMs, options.mqtt};
    // Each matrix the rack adds, at the start or later, is made here and gets a listener that
    // reports its link on stderr.
    MatrixRack rack([&context](const NamedTarget& matrix) {
        auto made = std::make_unique<RackMatrix>(matrix, context);
        QObject::connect(&made->Service(), &MatrixService::linkChanged,
                         [&service = made->Service()](bool up, const QString& reason) {
                             QTextStream err(stderr);
                             err << "matrix-service: " << service.Target().Text()
                                 << (up ? QStringLiteral(" is up")
                                        : QStringLiteral(" is down: ") + reason)
                                 << "\n";
                             if (up) {
                                 // The matrix reached is remembered, as matrixctl does.
                                 QString ignored;
                                 // A MatrixStore on the default path is opened for each link that
                                 // comes up, and its problem text is dropped.
                                 MatrixStore(MatrixStore::DefaultPath())
                                     .Remember(service.Key(), QString(), ignored);
                             }
                         });
        return made;
    });
    QTextStream err(stderr);
    for (const NamedTarget& matrix : options.fromConfig + options.matrices) {
        QString problem;
        // A matrix that cannot be added ends the start with code 1, before anything listens.
        if (rack.Add(matrix, problem) != MatrixRack::Change::Done) {
            err << "matrix-service: " << matrix.name << ": " << problem << "\n";
            return 1;
        }
    }
    if (!options.configFile.isEmpty()) {
        // The file keeps the rack as it will be, apart from the matrices of
        // the command line, which the next start gives again; a change it
        // cannot keep is not made.
        rack.KeepWith([&options](const QList<NamedTarget>& matrices, QString& problem) {
            QList<NamedTarget> kept;
            for (const NamedTarget& matrix : matrices) {
                // Matched by name only: with file matrix "a" and command-line matrix "b" in the
                // rack, only "a" is written.
                const bool given =
                    std::any_of(options.matrices.begin(), options.matrices.end(),
                                [&](const NamedTarget& each) { return each.name == matrix.name; });
                if (!given)
                    kept.append(matrix);
            }
            return WriteRackConfig(options.configFile, kept, problem);
        });
    }
    HttpFrontDoor door(rack, timers, options.token, options.ratePerSecond,
                       BrowserGuard(options.hostNames, options.allowedOrigins),
                       options.connectionsPerAddress);
    door.SetSerialPolicy(SerialPortPolicy(options.allowedSerial));

    // 0 back means nothing listens; given port 0, Listen returns the port it got, which is printed
    // below.
    const quint16 port = door.Listen(options.listenAddress, options.listenPort);
    if (port == 0) {
        err << QStringLiteral("matrix-service: cannot listen on %1:%2\n")
                   .arg(options.listenAddress.toString())
                   .arg(options.listenPort);
        return 1;
    }
    QStringList served;
    for (const NamedTarget& matrix : options.fromConfig + options.matrices)
        served << matrix.target.Text();
    // The address it serves on, for whoever started it on port 0.
    QTextStream(stdout) << QStringLiteral("matrix-service: serving %1 on http://%2:%3/\n")
                               .arg(served.join(QStringLiteral(", ")),
                                    options.listenAddress.toString())
                               .arg(port)
                        << Qt::flush;
    // Stopped, it finishes the requests under way, then closes the links as
    // it goes.
    StopSignals stop;
    // The event loop exits only from Finish's callback, after the door has stopped taking
    // requests.
    QObject::connect(&stop, &StopSignals::stopAsked, &app, [&door, &rack] {
        door.Close();
        rack.Finish([] { QCoreApplication::exit(0); });
    });
    return QCoreApplication::exec();
}
