// matrix-service on an MQTT broker at line rate: 1,000 switches published as
// fast as the client can, against the simulator on a pseudo-terminal paced
// at 19200 8N2. Every command must be carried out once and answered in the
// order it was sent, and the matrix left as the last write per output; the
// time is set next to the line time of the frames that went over the line,
// and the time from each publish to its output's new state is reported.

#include "Loopback.h"
#include "ServiceProcess.h"
#include "SimProcess.h"
#include "WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>

#include <mosquitto.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <vector>

namespace {

constexpr double kFrameLineMs = 13 * 11 * 1000.0 / 19200;
constexpr int kCommands = 1000;
constexpr int kAlone = 50;
constexpr int kOutputs = 4;

// A Mosquitto broker of the benchmark's own, on a loopback address.
class Broker {
public:
    Broker() : address_(RandomLoopback())
    {
        QTcpServer probe;
        probe.listen(QHostAddress(address_), 0);
        port_ = probe.serverPort();
        probe.close();
        QFile config(dir_.filePath(QStringLiteral("broker.conf")));
        config.open(QIODevice::WriteOnly);
        config.write(QStringLiteral("listener %1 %2\nallow_anonymous true\npersistence false\n")
                         .arg(port_)
                         .arg(address_)
                         .toUtf8());
        config.close();
        process_.start(QStringLiteral("/usr/sbin/mosquitto"), {"-c", config.fileName()});
        process_.waitForStarted(10000);
        WaitUntil(
            [&] {
                QTcpSocket socket;
                socket.connectToHost(address_, port_);
                return socket.waitForConnected(200);
            },
            10000);
    }
    ~Broker()
    {
        process_.terminate();
        process_.waitForFinished(5000);
    }
    QString Url() const { return QStringLiteral("mqtt://%1:%2").arg(address_).arg(port_); }
    const QString& Address() const { return address_; }
    quint16 Port() const { return port_; }

private:
    QTemporaryDir dir_;
    QString address_;
    quint16 port_ = 0;
    QProcess process_;
};

// What the benchmark hears, with the time it heard it.
struct Heard {
    QMutex lock;
    std::vector<std::pair<QByteArray, QByteArray>> results;
    std::map<QByteArray, QByteArray> last;
    // For each output, the times its state changed and to what.
    std::map<char, std::vector<std::pair<qint64, QByteArray>>> states;
    QElapsedTimer clock;
};

void OnMessage(mosquitto*, void* data, const mosquitto_message* message)
{
    auto& heard = *static_cast<Heard*>(data);
    const QByteArray topic(message->topic);
    const QByteArray payload(static_cast<const char*>(message->payload), message->payloadlen);
    QMutexLocker locker(&heard.lock);
    heard.last[topic] = payload;
    if (topic.endsWith("/result"))
        heard.results.push_back({topic, payload});
    if (topic.endsWith("/state"))
        heard.states[topic.at(topic.size() - 7)].push_back({heard.clock.nsecsElapsed(), payload});
}

double Quantile(std::vector<double> samples, double q)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[std::size_t(q * double(samples.size() - 1))];
}

int Run()
{
    Broker broker;
    QTemporaryDir dir;
    const QString tty = dir.filePath(QStringLiteral("tty"));
    SimProcess sim({"--no-udp", "--line-rate", "--pty-link", tty});
    ServiceProcess service({"--serial", tty, "--follow-ms", "0", "--trace", "--mqtt", broker.Url(),
                            "--mqtt-id", "bench"});
    if (!sim.Started() || service.Url().isEmpty())
        return 1;

    Heard heard;
    heard.clock.start();
    mosquitto_lib_init();
    mosquitto* client = mosquitto_new(nullptr, true, &heard);
    mosquitto_message_callback_set(client, OnMessage);
    mosquitto_int_option(client, MOSQ_OPT_TCP_NODELAY, 1);
    if (mosquitto_connect(client, qPrintable(broker.Address()), broker.Port(), 30) !=
        MOSQ_ERR_SUCCESS) {
        std::printf("no broker\n");
        return 1;
    }
    mosquitto_subscribe(client, nullptr, "matrix/bench/#", 1);
    mosquitto_loop_start(client);
    const auto heardThat = [&](const QByteArray& topic, const QByteArray& payload) {
        QMutexLocker locker(&heard.lock);
        return heard.last[topic] == payload;
    };
    // The routing read once (the service does not follow it here), so that
    // every output's state is known before the load.
    const auto stateOf = [&](int output) {
        QMutexLocker locker(&heard.lock);
        return heard.last[QByteArray("matrix/bench/output/") + char('A' + output) + "/state"];
    };
    const bool ready =
        WaitUntil([&] { return heardThat("matrix/bench/link", "up"); }, 30000) &&
        Http(service.Url() + QStringLiteral("api/v1/routing"), "GET").Json().isObject() &&
        WaitUntil([&] { return !stateOf(kOutputs - 1).isEmpty(); }, 30000);
    if (!ready) {
        std::printf("the service did not come up on the broker\n");
        return 1;
    }
    service.Process().readAllStandardError();
    std::array<int, kOutputs> current{};
    for (int output = 0; output < kOutputs; ++output)
        current[std::size_t(output)] = stateOf(output).toInt();
    {
        QMutexLocker locker(&heard.lock);
        heard.states.clear();
    }

    // Each command changes its output, so that each has a state to wait for.
    std::vector<std::pair<char, int>> sent;
    std::vector<qint64> sentAt;
    for (int i = 0; i < kCommands; ++i) {
        const int output = QRandomGenerator::global()->bounded(kOutputs);
        const int input =
            (current[std::size_t(output)] - 1 + QRandomGenerator::global()->bounded(1, kOutputs)) %
                kOutputs +
            1;
        current[std::size_t(output)] = input;
        sent.push_back({char('A' + output), input});
    }
    const qint64 start = heard.clock.nsecsElapsed();
    for (const auto& [output, input] : sent) {
        const QByteArray topic = QByteArray("matrix/bench/output/") + output + "/set";
        const QByteArray payload = QByteArray::number(input);
        sentAt.push_back(heard.clock.nsecsElapsed());
        mosquitto_publish(client, nullptr, topic.constData(), int(payload.size()),
                          payload.constData(), 1, false);
    }
    const bool all = WaitUntil(
        [&] {
            QMutexLocker locker(&heard.lock);
            return heard.results.size() >= std::size_t(kCommands);
        },
        10 * 60 * 1000);
    const double elapsedMs = double(heard.clock.nsecsElapsed() - start) / 1e6;

    QString fault;
    if (!all)
        fault = QStringLiteral("not every command was answered");
    // The results, in order, are the commands', each ok.
    for (std::size_t i = 0; fault.isEmpty() && i < heard.results.size(); ++i) {
        const QByteArray want =
            QStringLiteral(R"({"command":"output/%1/set","ok":true,"payload":"%2"})")
                .arg(sent[i].first)
                .arg(sent[i].second)
                .toUtf8();
        if (heard.results[i].second != want)
            fault = QStringLiteral("result %1 is %2").arg(i).arg(QString(heard.results[i].second));
    }
    // Each output went through exactly the inputs sent to it, in order; the
    // time from each publish to the state it caused.
    std::vector<double> latencies;
    for (int output = 0; fault.isEmpty() && output < kOutputs; ++output) {
        const char letter = char('A' + output);
        const auto& states = heard.states[letter];
        std::size_t next = 0;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            if (sent[i].first != letter)
                continue;
            if (next >= states.size() ||
                states[next].second != QByteArray::number(sent[i].second)) {
                fault = QStringLiteral("output %1's state %2 of %3 is %4, not %5")
                            .arg(letter)
                            .arg(next + 1)
                            .arg(states.size())
                            .arg(next < states.size() ? QString(states[next].second) : QString())
                            .arg(sent[i].second);
                break;
            }
            latencies.push_back(double(states[next].first - sentAt[i]) / 1e6);
            ++next;
        }
    }
    const QByteArray trace = service.Process().readAllStandardError();
    // Once: one switch frame a command went to the matrix, none sent again.
    qsizetype switches = 0;
    for (const QByteArray& line : trace.split('\n'))
        switches += line.contains(" -> ") && line.contains(" route ") ? 1 : 0;
    if (fault.isEmpty() && switches != kCommands)
        fault = QStringLiteral("%1 switch frames for %2 commands").arg(switches).arg(kCommands);
    const qsizetype frames = trace.count(" -> ") + trace.count(" <- A5 5B");
    const double floorMs = double(frames) * kFrameLineMs;
    std::printf(
        "| commands | carried out once, in order | frames | line time ms | took ms | x line "
        "time | publish to state, median ms | p99 ms |\n|---|---|---|---|---|---|---|---|\n");
    std::printf("| %d | %s | %lld | %.0f | %.0f | %.3f | %.0f | %.0f |\n", kCommands,
                fault.isEmpty() ? "yes" : qPrintable(fault), static_cast<long long>(frames),
                floorMs, elapsedMs, elapsedMs / floorMs, Quantile(latencies, 0.5),
                Quantile(latencies, 0.99));

    // One command at a time, each sent once the last one's state came: what
    // a hub's user waits for a switch when nothing else is queued.
    std::vector<double> alone;
    for (int i = 0; fault.isEmpty() && i < kAlone; ++i) {
        const int output = i % kOutputs;
        const int input = current[std::size_t(output)] % kOutputs + 1;
        current[std::size_t(output)] = input;
        const QByteArray topic = QByteArray("matrix/bench/output/") + char('A' + output);
        const QByteArray payload = QByteArray::number(input);
        const qint64 sentAlone = heard.clock.nsecsElapsed();
        mosquitto_publish(client, nullptr, (topic + "/set").constData(), int(payload.size()),
                          payload.constData(), 1, false);
        if (!WaitUntil([&] { return heardThat(topic + "/state", payload); }, 30000))
            fault = QStringLiteral("a command alone was not carried out");
        alone.push_back(double(heard.clock.nsecsElapsed() - sentAlone) / 1e6);
    }
    mosquitto_loop_stop(client, true);
    mosquitto_destroy(client);
    std::printf("\nOne at a time, %d commands: publish to state, median %.1f ms, p99 %.1f ms "
                "(the line time of a switch and its read-back, 10 frames: %.1f ms).\n",
                kAlone, Quantile(alone, 0.5), Quantile(alone, 0.99), 10 * kFrameLineMs);
    return fault.isEmpty() && elapsedMs <= 1.2 * floorMs ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Benchmarks keep their settings to themselves too.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    return Run();
}
