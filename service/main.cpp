#include "EventStream.h"
#include "HeadlessNotices.h"
#include "HttpFrontDoor.h"
#include "MatrixService.h"
#include "MatrixStore.h"
#include "MqttBridge.h"
#include "QtTimerHost.h"
#include "ServiceApi.h"
#include "ServiceOptions.h"
#include "StopSignals.h"
#include "SystemTransports.h"
#include "Trace.h"

#include <QCoreApplication>
#include <QTextStream>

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
    Link link(timers, CreateSystemTransports);
    HeadlessNotices notices(timers);
    MatrixStore store(MatrixStore::DefaultPath());
    MatrixService service(EngineContext{link, notices, timers, settings}, options.target, store,
                          options.followMs);
    EventStream events(service, timers);
    ServiceApi api(service);
    HttpFrontDoor door(api, events, timers, options.token, options.ratePerSecond,
                       BrowserGuard(options.hostNames, options.allowedOrigins),
                       options.connectionsPerAddress);

    QTextStream err(stderr);
    const quint16 port = door.Listen(options.listenAddress, options.listenPort);
    if (port == 0) {
        err << QStringLiteral("matrix-service: cannot listen on %1:%2\n")
                   .arg(options.listenAddress.toString())
                   .arg(options.listenPort);
        return 1;
    }
    std::unique_ptr<MqttBridge> mqtt;
    if (options.mqtt) {
        mqtt = std::make_unique<MqttBridge>(service, *options.mqtt);
        QString problem;
        if (!mqtt->Start(problem)) {
            err << "matrix-service: " << problem << "\n";
            return 1;
        }
    }
    QObject::connect(
        &service, &MatrixService::linkChanged, &app, [&service](bool up, const QString& reason) {
            QTextStream err(stderr);
            err << "matrix-service: " << service.Target().Text()
                << (up ? QStringLiteral(" is up") : QStringLiteral(" is down: ") + reason) << "\n";
            if (up) {
                // The matrix reached is remembered, as matrixctl does.
                QString ignored;
                MatrixStore(MatrixStore::DefaultPath()).Remember(service.Key(), QString(), ignored);
            }
        });
    // The address it serves on, for whoever started it on port 0.
    QTextStream(stdout) << QStringLiteral("matrix-service: serving %1 on http://%2:%3/\n")
                               .arg(options.target.Text(), options.listenAddress.toString())
                               .arg(port)
                        << Qt::flush;
    // Stopped, it finishes the request under way, then closes the link as
    // it goes.
    StopSignals stop;
    QObject::connect(&stop, &StopSignals::stopAsked, &app, [&door, &service, &mqtt] {
        door.Close();
        if (mqtt)
            mqtt->Stop();
        service.Finish([] { QCoreApplication::exit(0); });
    });
    service.Start();
    return QCoreApplication::exec();
}
