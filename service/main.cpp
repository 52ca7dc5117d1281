#include "HttpFrontDoor.h"
#include "MatrixRack.h"
#include "MatrixStore.h"
#include "QtTimerHost.h"
#include "RackConfig.h"
#include "ServiceOptions.h"
#include "StopSignals.h"
#include "SystemTransports.h"
#include "Trace.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QTextStream>

#include <algorithm>

int main(int argc, char** argv)
{
    StopSignals::Block();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("matrix-service"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MATRIX_VERSION));
    const ServiceParse parsed = ParseServiceArguments(QCoreApplication::arguments());
    if (!parsed.options) {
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
                                 MatrixStore(MatrixStore::DefaultPath())
                                     .Remember(service.Key(), QString(), ignored);
                             }
                         });
        return made;
    });
    QTextStream err(stderr);
    for (const NamedTarget& matrix : options.fromConfig + options.matrices) {
        QString problem;
        if (!rack.Add(matrix, problem)) {
            err << "matrix-service: " << matrix.name << ": " << problem << "\n";
            return 1;
        }
    }
    if (!options.configFile.isEmpty()) {
        // The file keeps the rack as it is now, apart from the matrices of
        // the command line, which the next start gives again.
        const auto keep = [&rack, &options] {
            QList<NamedTarget> kept;
            for (const QJsonValue& each : rack.List()) {
                const QString name = each.toObject().value("name").toString();
                const bool given =
                    std::any_of(options.matrices.begin(), options.matrices.end(),
                                [&](const NamedTarget& matrix) { return matrix.name == name; });
                if (!given)
                    kept.append({name, rack.Find(name)->service->Target()});
            }
            QString problem;
            if (!WriteRackConfig(options.configFile, kept, problem))
                QTextStream(stderr) << "matrix-service: " << problem << "\n";
        };
        QObject::connect(&rack, &MatrixRack::added, &rack, keep);
        QObject::connect(&rack, &MatrixRack::removed, &rack, keep);
    }
    HttpFrontDoor door(rack, timers, options.token, options.ratePerSecond,
                       BrowserGuard(options.hostNames, options.allowedOrigins),
                       options.connectionsPerAddress);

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
    QObject::connect(&stop, &StopSignals::stopAsked, &app, [&door, &rack] {
        door.Close();
        rack.Finish([] { QCoreApplication::exit(0); });
    });
    return QCoreApplication::exec();
}
