// One matrix-service holding a rack of matrices, each on a serial line paced
// at 19200 8N2 (one matrix-sim process plays them all, a pseudo-terminal
// each). For 1, 8, 32 and 64 matrices, at least 50 HTTP clients, each on one
// matrix (two at least), send writes and reads one after another:
//   - requests per second, median and p99 latency;
//   - each matrix's time next to the line time of its own frames (counted
//     from the simulator's log of every byte on its line);
//   - the service's CPU and resident memory, and its CPU while idle;
//   - with live follow on, what its polling costs per matrix.

#include "ServiceProcess.h"
#include "SimProcess.h"
#include "WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

// A byte is 11 bits on a 19200 8N2 line.
constexpr double kByteLineMs = 11 * 1000.0 / 19200;
// Each matrix is given about this many requests, whatever its clients.
constexpr int kRequestsPerMatrix = 100;
// One client a matrix leaves its line idle while the answer travels back and
// the next request comes; two keep a request waiting in the queue, so that
// the time next to the line time is the service's own.
constexpr int kLeastClientsPerMatrix = 2;

double CpuSecondsOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = stat.readAll().split(')').value(1).trimmed().split(' ');
    // After the name: utime and stime are fields 14 and 15.
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) /
           double(sysconf(_SC_CLK_TCK));
}

// Bytes on each matrix's line, both ways, from the simulator's log:
// "matrix K <- pty A5 5B ... meaning" for a whole frame, or the bytes alone.
std::map<int, qint64> LineBytes(const QString& log)
{
    std::map<int, qint64> bytes;
    for (const QString& line : log.split(QLatin1Char('\n'))) {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 5 || words[0] != QStringLiteral("matrix") ||
            words[3] != QStringLiteral("pty"))
            continue;
        qint64 hex = 0;
        while (4 + hex < words.size() && words[4 + hex].size() == 2 &&
               QByteArray::fromHex(words[4 + hex].toLatin1()).size() == 1)
            ++hex;
        // A frame's meaning follows its 13 bytes.
        bytes[words[1].toInt()] += 4 + hex < words.size() ? std::min<qint64>(hex, 13) : hex;
    }
    return bytes;
}

double Quantile(std::vector<double> samples, double q)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[std::size_t(q * double(samples.size() - 1))];
}

struct Shared {
    QElapsedTimer clock;
    std::vector<double> latencies;
    std::map<int, double> finishedMs; // per matrix, its last answer
    QString fault;
};

// One client of one matrix: a write or a read at random, one after another.
class Client {
public:
    Client(const QString& api, int matrix, int inputs, int requests, Shared& shared)
        : api_(api), matrix_(matrix), inputs_(inputs), left_(requests), shared_(shared)
    {
    }
    void Next()
    {
        if (left_-- <= 0) {
            done = true;
            return;
        }
        auto* random = QRandomGenerator::global();
        const bool write = random->bounded(2) == 0;
        const QString path =
            write ? QStringLiteral("routing/%1").arg(QChar(u'A' + random->bounded(inputs_)))
                  : QStringLiteral("routing");
        QNetworkRequest request(QUrl(api_ + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json"));
        const qint64 sent = shared_.clock.nsecsElapsed();
        QNetworkReply* reply = write
                                   ? network_.put(request, QStringLiteral(R"({"input": %1})")
                                                               .arg(random->bounded(1, inputs_ + 1))
                                                               .toUtf8())
                                   : network_.get(request);
        QObject::connect(reply, &QNetworkReply::finished, [this, reply, sent] {
            const double now = double(shared_.clock.nsecsElapsed()) / 1e6;
            shared_.latencies.push_back(now - double(sent) / 1e6);
            shared_.finishedMs[matrix_] = std::max(shared_.finishedMs[matrix_], now);
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status != 200 && shared_.fault.isEmpty())
                shared_.fault = QStringLiteral("matrix %1: status %2 %3")
                                    .arg(matrix_)
                                    .arg(status)
                                    .arg(QString::fromUtf8(reply->readAll()));
            reply->deleteLater();
            Next();
        });
    }
    bool done = false;

private:
    QNetworkAccessManager network_;
    QString api_;
    int matrix_;
    int inputs_;
    int left_;
    Shared& shared_;
};

struct Rack {
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<ServiceProcess> service;
    QString api;
};

// A simulator of `count` matrices and a service holding them all.
Rack StartRack(int count, int followMs)
{
    Rack rack;
    rack.sim = std::make_unique<SimProcess>(QStringList{
        "--no-udp", "--count", QString::number(count), "--pty-each", "--line-rate", "--verbose"});
    QStringList arguments{
        "--rate", "0", "--follow-ms", QString::number(followMs), "--connections-per-address",
        "128"};
    int k = 0;
    for (const QString& line : rack.sim->Output()) {
        if (line.startsWith(QStringLiteral("pty ")))
            arguments << "--serial" << line.mid(4) << "--name" << QStringLiteral("m%1").arg(++k);
    }
    if (k != count)
        return rack;
    rack.service = std::make_unique<ServiceProcess>(arguments);
    rack.api = rack.service->Url() + QStringLiteral("api/v1/");
    // Every link up and every size read before anything is measured.
    const bool ready = WaitUntil(
        [&] {
            const QJsonArray listed =
                Http(rack.api + QStringLiteral("matrices"), "GET").Json().toArray();
            return listed.size() == count &&
                   std::all_of(listed.begin(), listed.end(), [](const QJsonValue& each) {
                       return each.toObject().value("up").toBool() &&
                              each.toObject().value("waiting").toInt() == 0 &&
                              !each.toObject().value("model").isNull();
                   });
        },
        120000);
    if (!ready)
        rack.api.clear();
    return rack;
}

// CPU share of the service over `ms` while nothing is asked of it.
double IdleCpu(qint64 pid, int ms)
{
    const double before = CpuSecondsOf(pid);
    QElapsedTimer idle;
    idle.start();
    WaitUntil([] { return false; }, ms);
    return (CpuSecondsOf(pid) - before) * 1000.0 / double(idle.elapsed());
}

bool Measure(int count)
{
    Rack rack = StartRack(count, 0);
    if (rack.api.isEmpty()) {
        std::printf("| %d | the rack did not come up: %s |\n", count,
                    rack.service ? rack.service->Process().readAllStandardError().constData() : "");
        return false;
    }
    const qint64 pid = rack.service->Process().processId();
    const qint64 startKib = rack.service->ResidentKib();
    rack.sim->ErrorOutput(); // the start's frames are not the load's

    const int clients = std::max(50, kLeastClientsPerMatrix * count);
    Shared shared;
    std::vector<std::unique_ptr<Client>> all;
    for (int i = 0; i < clients; ++i) {
        const int matrix = i % count + 1;
        const int ofMatrix = clients / count + (matrix <= clients % count ? 1 : 0);
        const int requests = (kRequestsPerMatrix + ofMatrix - 1) / ofMatrix;
        all.push_back(std::make_unique<Client>(
            rack.api + QStringLiteral("matrices/m%1/").arg(matrix), matrix, 4, requests, shared));
    }
    const double cpuBefore = CpuSecondsOf(pid);
    const double simCpuBefore = CpuSecondsOf(rack.sim->Pid());
    const double ownCpuBefore = CpuSecondsOf(::getpid());
    shared.clock.start();
    for (auto& client : all)
        client->Next();
    const bool answered = WaitUntil(
        [&] { return std::all_of(all.begin(), all.end(), [](const auto& c) { return c->done; }); },
        30 * 60 * 1000);
    const double wallMs = double(shared.clock.elapsed());
    const double cpu = CpuSecondsOf(pid) - cpuBefore;
    const double simCpu = CpuSecondsOf(rack.sim->Pid()) - simCpuBefore;
    const double ownCpu = CpuSecondsOf(::getpid()) - ownCpuBefore;
    const qint64 loadedKib = rack.service->ResidentKib();

    const std::map<int, qint64> bytes = LineBytes(rack.sim->ErrorOutput());
    std::vector<double> ratios;
    for (int matrix = 1; matrix <= count; ++matrix) {
        const auto on = bytes.find(matrix);
        if (on != bytes.end() && on->second > 0)
            ratios.push_back(shared.finishedMs[matrix] / (double(on->second) * kByteLineMs));
    }
    const double idle = IdleCpu(pid, 5000);
    const bool sound = answered && shared.fault.isEmpty() && int(ratios.size()) == count;
    std::printf("| %d | %d | %zu | %.1f | %.0f | %.0f | %.3f | %.3f | %.0f%% | %.0f%% | %.0f%% | "
                "%.2f%% | %lld | %lld | %s |\n",
                count, clients, shared.latencies.size(),
                double(shared.latencies.size()) * 1000.0 / wallMs, Quantile(shared.latencies, 0.5),
                Quantile(shared.latencies, 0.99), Quantile(ratios, 0.5), Quantile(ratios, 1.0),
                cpu * 100000.0 / wallMs, simCpu * 100000.0 / wallMs, ownCpu * 100000.0 / wallMs,
                idle * 100.0, static_cast<long long>(startKib), static_cast<long long>(loadedKib),
                sound ? "yes"
                      : qPrintable(shared.fault.isEmpty() ? QStringLiteral("not all answered")
                                                          : shared.fault));
    std::fflush(stdout);
    return sound;
}

// Live follow on: the service reads every matrix's routing every `followMs`.
void FollowCost(int count, int followMs)
{
    Rack rack = StartRack(count, followMs);
    if (rack.api.isEmpty())
        return;
    rack.sim->ErrorOutput();
    const double cpu = IdleCpu(rack.service->Process().processId(), 20000);
    const std::map<int, qint64> bytes = LineBytes(rack.sim->ErrorOutput());
    qint64 total = 0;
    for (const auto& [matrix, count] : bytes)
        total += count;
    std::printf("\nLive follow every %d ms, %d matrices, 20 s with no client: %.1f bytes/s per "
                "matrix on its line (both ways), service CPU %.2f%%.\n",
                followMs, count, double(total) / 20.0 / count, cpu * 100.0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QList<int> counts{1, 8, 32, 64};
    if (const qsizetype at = QCoreApplication::arguments().indexOf(QStringLiteral("--counts"));
        at > 0) {
        counts.clear();
        for (const QString& each : QCoreApplication::arguments().value(at + 1).split(','))
            counts << each.toInt();
    }
    std::printf("%ld cores\n\n", sysconf(_SC_NPROCESSORS_ONLN));
    std::printf(
        "| matrices | clients | requests | per second | median ms | p99 ms | time / line "
        "time, median matrix | worst matrix | service CPU | simulator CPU | clients' CPU | idle "
        "CPU | RSS at start KiB | RSS loaded KiB | all answered |\n"
        "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    bool sound = true;
    for (const int count : counts)
        sound = Measure(count) && sound;
    FollowCost(8, 2000);
    return sound ? 0 : 1;
}
