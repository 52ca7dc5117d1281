// Start-up, memory and idle cost of the controller next to a bare Qt label,
// in one run: start to first frame, peak resident memory, and CPU time and
// wake-ups over 30 s of doing nothing, not connected and connected to the
// simulator's pseudo-terminal.

#include "RealController.h"

#include "LampLabel.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kStarts = 21;
constexpr int kIdleSeconds = 30;

struct Usage {
    double cpuSeconds = 0;
    // Context switches of each thread, by thread id: its wake-ups.
    std::map<QString, long long> switches;
};

// Wake-ups between two samples, of the threads that lived through both.
long long WakeupsBetween(const Usage& before, const Usage& after)
{
    long long total = 0;
    for (const auto& [thread, count] : after.switches) {
        if (auto earlier = before.switches.find(thread); earlier != before.switches.end())
            total += count - earlier->second;
    }
    return total;
}

Usage UsageOf(qint64 pid)
{
    Usage usage;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> fields = stat.readAll().split(')').value(1).trimmed().split(' ');
        // After the name: state is field 3, utime 14 and stime 15.
        usage.cpuSeconds = (fields.value(11).toLongLong() + fields.value(12).toLongLong()) /
                           double(sysconf(_SC_CLK_TCK));
    }
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.contains("ctxt_switches"))
                usage.switches[task] += line.split(':').value(1).trimmed().toLongLong();
        }
    }
    return usage;
}

double PeakRssMib(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return -1;
}

// Lets the event loop sleep: this process does nothing of its own meanwhile.
void Idle(int seconds, int ms = 0)
{
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000 + ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Figures {
    double startMs = 0;
    double peakMib = 0;
    double cpuPercent = 0;
    double wakeupsPerSecond = 0;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A started program, as a user starts it, reporting its first frame.
class Started {
public:
    explicit Started(const QString& program)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MATRIX_REPORT_FIRST_FRAME"), QStringLiteral("1"));
        // On a display when there is one (xvfb-run), else offscreen.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process_.setProcessEnvironment(environment);
        QElapsedTimer clock;
        clock.start();
        process_.start(program, {});
        while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
        }
        startMs_ = clock.nsecsElapsed() / 1e6;
    }
    ~Started()
    {
        process_.kill();
        process_.waitForFinished();
    }

    double StartMs() const { return startMs_; }
    qint64 Pid() const { return process_.processId(); }

private:
    QProcess process_;
    double startMs_ = 0;
};

// Peak memory is read once the program has settled: what it does just after
// its first frame counts too.
constexpr int kSettleMs = 1000;

struct Side {
    std::vector<double> starts;
    std::vector<double> peaks;
};

// Starts both programs kStarts times, in turn, so that the machine's changing
// load falls on both alike; medians of start and peak memory.
std::pair<Figures, Figures> MeasureStarts(const QString& bare, const QString& controller)
{
    std::array<Side, 2> sides;
    const std::array<QString, 2> programs{bare, controller};
    for (int run = 0; run < kStarts; ++run) {
        for (std::size_t side = 0; side < 2; ++side) {
            {
                Started started(programs[side]);
                Idle(0, kSettleMs);
                sides[side].starts.push_back(started.StartMs());
                sides[side].peaks.push_back(PeakRssMib(started.Pid()));
            }
            // The display server tidies up after the program left; the next
            // start should not wait for that.
            Idle(0, kSettleMs / 2);
        }
    }
    std::array<Figures, 2> figures;
    for (std::size_t side = 0; side < 2; ++side) {
        figures[side].startMs = Median(sides[side].starts);
        figures[side].peakMib = Median(sides[side].peaks);
    }
    return {figures[0], figures[1]};
}

// CPU and wake-ups of `program` left alone for kIdleSeconds after its start.
void MeasureIdle(const QString& program, Figures& figures)
{
    Started started(program);
    Idle(0, kSettleMs);
    const Usage before = UsageOf(started.Pid());
    Idle(kIdleSeconds);
    const Usage after = UsageOf(started.Pid());
    figures.cpuPercent = 100 * (after.cpuSeconds - before.cpuSeconds) / kIdleSeconds;
    figures.wakeupsPerSecond = double(WakeupsBetween(before, after)) / kIdleSeconds;
}

// The controller's objects in this process, connected over the simulator's
// pseudo-terminal and then left alone.
Figures MeasureConnected()
{
    QTemporaryDir dir;
    const QString tty = dir.filePath(QStringLiteral("matrix-tty"));
    SimProcess sim({"--no-udp", "--pty-link", tty});
    RealController controller({tty});
    controller.window->show();
    controller.General().Engine().ScanComPorts();
    controller.General().ComButton().click();
    Idle(2);
    Figures figures;
    if (!controller.General().ComLamp().IsLit())
        return figures;
    const Usage before = UsageOf(QCoreApplication::applicationPid());
    Idle(kIdleSeconds);
    const Usage after = UsageOf(QCoreApplication::applicationPid());
    figures.cpuPercent = 100 * (after.cpuSeconds - before.cpuSeconds) / kIdleSeconds;
    figures.wakeupsPerSecond = double(WakeupsBetween(before, after)) / kIdleSeconds;
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "connected") {
        const Figures connected = MeasureConnected();
        std::printf("connected: %.3f %% CPU, %.2f wake-ups/s\n", connected.cpuPercent,
                    connected.wakeupsPerSecond);
        return 0;
    }
    auto [bare, controller] =
        MeasureStarts(QStringLiteral(BARE_LABEL_PATH), QStringLiteral(CONTROLLER_PATH));
    if (argc > 1 && QByteArray(argv[1]) == "start") {
        std::printf("start: bare %.1f ms %.1f MiB, controller %.1f ms %.1f MiB (%.2fx, %.2fx)\n",
                    bare.startMs, bare.peakMib, controller.startMs, controller.peakMib,
                    controller.startMs / bare.startMs, controller.peakMib / bare.peakMib);
        return 0;
    }
    MeasureIdle(QStringLiteral(BARE_LABEL_PATH), bare);
    MeasureIdle(QStringLiteral(CONTROLLER_PATH), controller);
    const Figures connected = MeasureConnected();
    std::printf("| program | start to first frame | peak RSS | idle CPU | wake-ups/s |\n");
    std::printf("|---|---|---|---|---|\n");
    std::printf("| bare Qt label | %.1f ms | %.1f MiB | %.3f %% | %.2f |\n", bare.startMs,
                bare.peakMib, bare.cpuPercent, bare.wakeupsPerSecond);
    std::printf(
        "| matrix-controller, not connected | %.1f ms (%.2fx) | %.1f MiB (%.2fx) | %.3f %% | "
        "%.2f |\n",
        controller.startMs, controller.startMs / bare.startMs, controller.peakMib,
        controller.peakMib / bare.peakMib, controller.cpuPercent, controller.wakeupsPerSecond);
    std::printf("| matrix-controller, connected (pseudo-terminal) | | | %.3f %% | %.2f |\n",
                connected.cpuPercent, connected.wakeupsPerSecond);
    return 0;
}
