#pragma once

#include "Loopback.h"
#include "MacText.h"
#include "ProcessMemory.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

// matrix-sim run for one test, on a loopback address and with a MAC of its
// own (another run of the suite, or the demo's simulator, may be running),
// stopped when the object goes. Control() sends a control line and waits for
// its answer. A simulator that does not start shows its standard error.
class SimProcess {
public:
    explicit SimProcess(const QStringList& arguments) : mac_(RandomMac())
    {
        // An address another run took meanwhile is tried again elsewhere.
        for (int attempt = 0; attempt < 5 && !started_; ++attempt) {
            address_ = RandomLoopback();
            started_ = Start(arguments);
            if (!started_ && !startError_.contains(QStringLiteral("cannot listen")))
                break;
        }
        if (!started_)
            qWarning("matrix-sim did not start: %s", qPrintable(startError_));
    }
    // At `address`, as a matrix that comes back where it was.
    SimProcess(const QStringList& arguments, const QString& address)
        : address_(address), mac_(RandomMac())
    {
        started_ = Start(arguments);
        if (!started_)
            qWarning("matrix-sim did not start: %s", qPrintable(startError_));
    }
    ~SimProcess() { Stop(); }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The matrix goes away, as one unplugged.
    void Stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }

    // The TCP address of matrix k.
    QString Address(int k = 1) const
    {
        QStringList octets = address_.split(QLatin1Char('.'));
        octets[3] = QString::number(octets[3].toInt() + k - 1);
        return octets.join(QLatin1Char('.'));
    }
    // The MAC of matrix k.
    MacAddress Mac(int k = 1) const
    {
        MacAddress mac = mac_;
        mac[5] = static_cast<std::uint8_t>(mac[5] + k - 1);
        return mac;
    }

    bool Started() const { return started_; }
    bool Running() const { return process_.state() == QProcess::Running; }
    qint64 Pid() const { return process_.processId(); }
    // Resident memory of the simulator in KiB; -1 if unknown.
    qint64 ResidentKib() const { return ResidentKibOf(process_.processId()); }
    QStringList Output() const { return lines_; }
    QString ErrorOutput() { return QString::fromLocal8Bit(process_.readAllStandardError()); }

    // Sends a control line; true when the simulator answered "ok".
    bool Control(const QString& line)
    {
        process_.write((line + QLatin1Char('\n')).toUtf8());
        const qsizetype before = lines_.size();
        for (int i = 0; i < 100; ++i) {
            for (qsizetype j = before; j < lines_.size(); ++j) {
                if (lines_[j] == QStringLiteral("ok"))
                    return true;
                if (lines_[j].startsWith(QStringLiteral("error")))
                    return false;
            }
            if (!process_.waitForReadyRead(100))
                continue;
            ReadLines();
        }
        return false;
    }

    // Waits for a line of standard output that starts with `prefix`.
    bool WaitForLine(const QString& prefix, int timeoutMs = 10000)
    {
        // Timed on the clock: a simulator of many matrices prints many
        // lines, each of which ends a wait for output early.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < timeoutMs) {
            ReadLines();
            for (const QString& line : lines_) {
                if (line.startsWith(prefix))
                    return true;
            }
            if (process_.state() == QProcess::NotRunning)
                return false;
            process_.waitForReadyRead(100);
        }
        return false;
    }

    QString LastLineStarting(const QString& prefix)
    {
        ReadLines();
        for (qsizetype i = lines_.size() - 1; i >= 0; --i) {
            if (lines_[i].startsWith(prefix))
                return lines_[i];
        }
        return {};
    }

private:
    bool Start(const QStringList& arguments)
    {
        lines_.clear();
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(QStringLiteral(MATRIX_SIM_PATH),
                       QStringList{"--tcp", address_ + ":8000", "--mac",
                                   QString::fromStdString(FormatMac(mac_))} +
                           arguments);
        if (process_.waitForStarted(10000) && WaitForLine(QStringLiteral("ready")))
            return true;
        Stop();
        startError_ = ErrorOutput();
        return false;
    }

    void ReadLines()
    {
        while (process_.canReadLine())
            lines_ << QString::fromUtf8(process_.readLine()).trimmed();
    }

    QProcess process_;
    QStringList lines_;
    QString address_;
    MacAddress mac_;
    QString startError_;
    bool started_ = false;
};

// Standard error of the simulator, kept whole across reads.
struct SimLog {
    SimProcess& sim;
    QString text;
    int Count(const QString& needle)
    {
        text += sim.ErrorOutput();
        return static_cast<int>(text.count(needle));
    }
};

// The column and rows of an end-to-end test that runs over both links to
// the simulator: TCP, and its pseudo-terminal.
inline void AddSimulatorLinks()
{
    QTest::addColumn<bool>("serial");
    QTest::newRow("TCP") << false;
    QTest::newRow("pseudo-terminal") << true;
}

// The simulator without UDP, its serial port at a path in a folder of the
// test's own.
struct PtySim {
    explicit PtySim(const QStringList& arguments)
        : sim(QStringList{"--no-udp", "--pty-link", tty} + arguments)
    {
    }
    // How matrixctl reaches it over the row's link.
    QStringList CtlLink(bool serial) const
    {
        return serial ? QStringList{"--serial", tty} : QStringList{"--tcp", sim.Address()};
    }

    QTemporaryDir dir;
    QString tty = dir.filePath(QStringLiteral("matrix-tty"));
    SimProcess sim;
};
