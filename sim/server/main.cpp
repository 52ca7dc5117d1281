/*
 * Starts the simulator. It parses the options, creates one SimMatrix per --count with consecutive
 * IPv4 addresses and consecutive last MAC bytes, and has each listen on the one shared port,
 * printing a line for each endpoint. Pseudo-terminals, the UDP responder and the control channel
 * are then built on those matrices in that order, and the --fault lines are applied before "ready"
 * is printed. Any failure on the way exits with status 2. Every object is parented to the
 * application and lives until exec returns.
 */
#include "ControlChannel.h"
#include "MacText.h"
#include "PtyPort.h"
#include "SimMatrix.h"
#include "SimOptions.h"
#include "UdpResponder.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

// Self-pipe: the signal handler only writes a byte to it, and the read end wakes the event loop,
// where quitting is safe.
int signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(signalPipe[1], &byte, 1);
}

// Ends the event loop on SIGINT/SIGTERM so that the pseudo-terminal link is
// removed on the way out.
void QuitOnSignals(QCoreApplication& app)
{
    // If no pipe can be made, SIGINT and SIGTERM keep their default action and the link is not
    // removed on the way out.
    if (::pipe(signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
}

int Fail(const QString& message)
{
    QTextStream(stderr) << "matrix-sim: " << message << "\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("matrix-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MATRIX_VERSION));

    QString problem;
    const std::optional<SimOptions> options = ParseSimOptions(app.arguments(), problem);
    if (!options)
        return Fail(problem);

    std::vector<SimMatrix*> sims;
    for (int k = 1; k <= options->matrices; ++k) {
        MacAddress matrixMac = options->firstMac;
        matrixMac[5] = static_cast<std::uint8_t>(options->firstMac[5] + k - 1);
        const QHostAddress address(options->firstAddress.toIPv4Address() +
                                   static_cast<quint32>(k - 1));
        auto* sim = new SimMatrix(k, matrixMac, address, options->port, options->verbose, &app);
        // The size goes into each model's state before the matrix listens, so the first client
        // already sees it.
        sim->Model().State().inputs = options->inputs;
        sim->Model().State().outputs = options->outputs;
        QString error;
        if (!sim->Listen(&error))
            return Fail(error);
        QTextStream(stdout) << "tcp " << sim->Address().toString() << ":" << options->port
                            << " mac " << QString::fromStdString(FormatMac(matrixMac)) << "\n";
        sims.push_back(sim);
    }
    if (!options->firmwareDump.isEmpty())
        sims.front()->SetFirmwareDumpPath(options->firmwareDump);

    // Matrix 1 has a serial port; with --pty-each every matrix has one.
    QString error;
    // The loop runs once unless --pty-each is given, and only matrix 1's pseudo-terminal receives
    // the --pty-link path.
    for (std::size_t k = 0; k < (options->ptyEach ? sims.size() : 1); ++k) {
        auto* pty =
            new PtyPort(*sims[k], k == 0 ? options->ptyLink : QString(), options->lineRate, &app);
        if (!pty->Open(&error))
            return Fail(error);
        QTextStream(stdout) << "pty " << pty->SlavePath() << "\n";
        // On closePtyRequested the pseudo-terminal is replugged, and its slave path is printed
        // again because a new one may differ.
        QObject::connect(sims[k], &SimMatrix::closePtyRequested, pty, [pty] {
            QString replugError;
            if (pty->Replug(&replugError))
                QTextStream(stdout) << "pty " << pty->SlavePath() << "\n";
            else
                QTextStream(stderr) << "matrix-sim: " << replugError << "\n";
        });
    }

    if (options->udp) {
        auto* udp = new UdpResponder(sims, options->udpListen, options->verbose, &app);
        if (!udp->Start(&error))
            return Fail(error);
        QTextStream(stdout) << "udp " << options->udpListen.toString() << ":30600,30601\n";
    }

    auto* control = new ControlChannel(sims, &app);
    for (const QString& line : options->faults) {
        std::string reply;
        // Each fault goes through the same control channel as a typed line, and a rejected line
        // ends the start with its reply as the message.
        if (!control->Apply(line.toStdString(), &reply))
            return Fail(QString::fromStdString(reply));
    }
    QuitOnSignals(app);
    // Qt::endl flushes stdout, so a script waiting for "ready" reads it before the event loop
    // starts.
    QTextStream(stdout) << "ready" << Qt::endl;
    return app.exec();
}
