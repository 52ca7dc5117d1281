// Switch latency: from a click on an input button to the completed switch,
// over loopback TCP and over a pseudo-terminal paced at 19200 8N2, each next
// to its floor (a plain client doing the same exchange; the line time). Then
// a scene recall over the paced line, next to the line time of its frames.

#include "RealController.h"
#include "WaitUntil.h"

#include "FrameBuilder.h"
#include "HexFrames.h"
#include "SceneBook.h"
#include "SceneOperations.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// With 300 rounds the median is sample 149 and the p99 is sample 296 of the sorted list (0.5 × 299
// and 0.99 × 299, truncated).
constexpr int kRounds = 300;
// 26 bytes × 11 bits = 286 bits, which at 19200 baud comes to about 14.9 ms.
constexpr double kLineTimeMs = 26 * 11 * 1000.0 / 19200; // two 13-byte frames
constexpr int kRecalls = 20;
// A recall where every output differs: four queries read the routing, four
// switches, four queries read it back, each with its reply.
constexpr double kRecallLineTimeMs = 24 * 13 * 11 * 1000.0 / 19200;

// Milliseconds, taken from one sorted set of samples.
struct Figures {
    double median;
    double p99;
};

// Picks the sample at index q × (n − 1), truncated. Callers reach it only with non-empty vectors,
// because Report and the recall branch check for empty first.
Figures Summarise(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) {
        return samples[static_cast<std::size_t>(q * (samples.size() - 1))];
    };
    return {at(0.5), at(0.99)};
}

// Fields 2, 3, the input and 1 in the matrix layout. raw-route puts the same values in its frame
// for switching input N to output A.
QByteArray SwitchFrame(int input)
{
    const CommandFrame frame = BuildFrame(FrameLayout::Matrix, {2, 3, input, 1});
    return BytesOf(frame);
}

// Click to completed switch, per round, in milliseconds.
std::vector<double> MeasureClicks(RealController& controller)
{
    MatrixPage& page = controller.Matrix();
    const RoutingState& routing = page.Engine().Routing();
    // The routing refresh of the page entry runs first; it ends with the
    // display of output D, however fast that comes.
    bool refreshed = false;
    // The connection is kept so it can be dropped once the refresh is seen. Otherwise every later
    // displayChanged would keep writing to a local that has gone.
    auto shown = QObject::connect(&page.Engine(), &RoutingEngine::displayChanged,
                                  [&refreshed](int output) { refreshed |= output == kShownPorts; });
    controller.window->SelectTab(PageId::Matrix);
    // Not busy as well, so the first click is not queued behind the end of the refresh.
    const bool ready = WaitUntil([&] { return refreshed && !routing.busy; }, 10000);
    QObject::disconnect(shown);
    // An empty result makes Report print "failed" for this link.
    if (!ready)
        return {};
    std::vector<double> samples;
    QElapsedTimer clock;
    for (int round = 0; round < kRounds; ++round) {
        // Inputs cycle 1, 2, 3, 4, so each round picks an input other than the one before it.
        const int input = round % 4 + 1;
        QEventLoop done;
        // The round ends at the engine's next busyChanged, or after 5 s, whichever comes first.
        auto finished =
            QObject::connect(&page.Engine(), &LinkEngine::busyChanged, &done, &QEventLoop::quit);
        QTimer::singleShot(5000, &done, &QEventLoop::quit);
        clock.start();
        page.Panel().InputButton(1, input).click();
        done.exec();
        const qint64 ns = clock.nsecsElapsed();
        QObject::disconnect(finished);
        // A timed-out round leaves the engine busy or the button unchecked. The whole run is then
        // dropped rather than reported from partial samples.
        if (routing.busy || !page.Panel().InputButton(1, input).isChecked())
            return {};
        // Nanoseconds to milliseconds.
        samples.push_back(ns / 1e6);
    }
    return samples;
}

// Two scenes that differ on every output, recalled in turn through the
// page's engine, each until its read-back; milliseconds each.
std::vector<double> MeasureRecalls(RealController& controller, const QString& tty)
{
    MatrixStore store(MatrixStore::DefaultPath());
    SceneBook book(store, MatrixStore::LinkKey(false, tty));
    QString problem;
    // Scenes "input 1" and "input 2" route all four outputs to one input. Recalling them in turn
    // therefore changes every output each time. A failed save gives an empty result.
    for (int input : {1, 2}) {
        if (!book.Save({QStringLiteral("input %1").arg(input),
                        {{1, input}, {2, input}, {3, input}, {4, input}}},
                       problem))
            return {};
    }
    SceneOperations scenes(controller.Matrix().Engine(), book);
    std::vector<double> samples;
    QElapsedTimer clock;
    for (int round = 0; round < kRecalls; ++round) {
        QEventLoop done;
        bool took = false;
        // Success is recorded before the loop quits, so a timeout leaves took false.
        auto finished = QObject::connect(&scenes, &SceneOperations::finished, &done,
                                         [&](const Outcome& outcome) {
                                             took = outcome.Succeeded();
                                             done.quit();
                                         });
        QTimer::singleShot(10000, &done, &QEventLoop::quit);
        clock.start();
        // Alternates "input 1", "input 2", "input 1", …
        scenes.Recall(QStringLiteral("input %1").arg(round % 2 + 1));
        done.exec();
        const qint64 ns = clock.nsecsElapsed();
        QObject::disconnect(finished);
        if (!took)
            return {};
        samples.push_back(ns / 1e6);
    }
    return samples;
}

std::vector<double> RawTcpRounds(const QString& ip)
{
    QTcpSocket socket;
    socket.connectToHost(ip, 8000);
    if (!socket.waitForConnected(5000))
        return {};
    // Turns off Nagle's algorithm, so the 13-byte frame leaves at once instead of waiting to be
    // coalesced.
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    std::vector<double> samples;
    QElapsedTimer clock;
    for (int round = 0; round < kRounds; ++round) {
        clock.start();
        socket.write(SwitchFrame(round % 4 + 1));
        socket.flush();
        qint64 got = 0;
        // Reads until 13 bytes have come or a 5 s wait fails. A timed-out round still records its
        // time.
        while (got < 13 && socket.waitForReadyRead(5000))
            got += socket.readAll().size();
        samples.push_back(clock.nsecsElapsed() / 1e6);
    }
    return samples;
}

std::vector<double> RawSerialRounds(const QString& path)
{
    // O_NOCTTY keeps the pseudo-terminal from becoming this process's controlling terminal.
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return {};
    termios settings{};
    tcgetattr(fd, &settings);
    // Raw mode: bytes pass unchanged, with no line buffering or echo.
    cfmakeraw(&settings);
    tcsetattr(fd, TCSANOW, &settings);
    std::vector<double> samples;
    QElapsedTimer clock;
    for (int round = 0; round < kRounds; ++round) {
        const QByteArray frame = SwitchFrame(round % 4 + 1);
        clock.start();
        // A failed write ends the rounds early, so fewer than kRounds samples come back.
        if (::write(fd, frame.constData(), 13) != 13)
            break;
        int got = 0;
        char buffer[64];
        // Each read takes up to 64 bytes, and the loop stops once at least 13 have arrived or poll
        // waits 5 s.
        while (got < 13) {
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, 5000) <= 0)
                break;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got += static_cast<int>(n);
        }
        samples.push_back(clock.nsecsElapsed() / 1e6);
    }
    ::close(fd);
    return samples;
}

void Report(const char* link, const std::vector<double>& controller,
            const std::vector<double>& floor, double lineTime)
{
    // Either side empty means that side failed, and no figures are printed.
    if (controller.empty() || floor.empty()) {
        std::printf("| %s | failed | | | |\n", link);
        return;
    }
    const Figures c = Summarise(controller);
    const Figures f = Summarise(floor);
    std::printf("| %s | %.3f | %.3f | %.3f | %.3f |", link, c.median, c.p99, f.median, f.p99);
    // A line time of 0, as the TCP row passes, leaves out the line-time note.
    if (lineTime > 0)
        std::printf(" line time %.1f ms; median %.2fx of it", lineTime, c.median / lineTime);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    // An already set platform is kept. Otherwise offscreen lets the widgets run with no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString tty = dir.filePath("matrix-tty");
    // The scenes and settings of the run stay in its own folder.
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());

    std::printf(
        "| link | click to switch, median ms | p99 ms | floor median ms | floor p99 ms |\n");
    std::printf("|---|---|---|---|---|\n");
    {
        SimProcess sim({"--no-udp"});
        RealController controller({});
        GeneralPage& general = controller.General();
        general.TcpModeRadio().click();
        general.MatrixIpList().setEditText(sim.Address());
        general.TcpButton().click();
        // The result is not checked here. If the link never opens, MeasureClicks times out and
        // returns empty.
        WaitUntil([&] { return controller.link.State().tcpLinkOpen; }, 5000);
        const std::vector<double> clicks = MeasureClicks(controller);
        // The link is closed again before the plain client connects to the same simulator.
        general.TcpButton().click();
        Report("loopback TCP", clicks, RawTcpRounds(sim.Address()), 0);
    }
    {
        SimProcess sim({"--no-udp", "--pty-link", tty, "--line-rate"});
        RealController controller({tty});
        GeneralPage& general = controller.General();
        // The simulator's pseudo-terminal must be listed by the scan before findText can select
        // it.
        general.Engine().ScanComPorts();
        general.PortList().setCurrentIndex(general.PortList().findText(tty));
        general.ComButton().click();
        const std::vector<double> clicks = MeasureClicks(controller);
        // Recalls run on the same open serial link, after the clicks.
        const std::vector<double> recalls = MeasureRecalls(controller, tty);
        general.ComButton().click();
        Report("pseudo-terminal at 19200 8N2", clicks, RawSerialRounds(tty), kLineTimeMs);
        if (recalls.empty()) {
            std::printf("\nscene recall: failed\n");
        } else {
            const Figures r = Summarise(recalls);
            // 24 frames × 13 bytes × 11 bits at 19200 baud comes to 178.75 ms.
            std::printf("\nscene recall over the pseudo-terminal at 19200 8N2, every output "
                        "differing: median %.1f ms, p99 %.1f ms; line time of its 24 frames "
                        "%.1f ms; median %.3fx of it\n",
                        r.median, r.p99, kRecallLineTimeMs, r.median / kRecallLineTimeMs);
        }
    }
    return 0;
}
