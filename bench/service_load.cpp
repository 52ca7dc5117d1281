// matrix-service under load: many clients at once, each sending route and
// read requests one after another, against the simulator.
//   - over loopback TCP: every request answered, none lost or answered
//     twice, the matrix left as the last write per output; throughput and
//     latency (median, p99);
//   - over a pseudo-terminal paced at 19200 8N2: the time next to the line
//     time of the frames that went over the line (the floor);
//   - with --memory: the service's resident memory as 100,000 requests go by.

#include "ServiceProcess.h"
#include "SimProcess.h"
#include "WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// 13 bytes of 11 bits each at 19200 baud.
constexpr double kFrameLineMs = 13 * 11 * 1000.0 / 19200;

struct Load {
    int clients = 50;
    int requestsEach = 200;
};

struct Outcome {
    bool sound = true;
    QString fault;
    qint64 elapsedMs = 0;
    std::vector<double> latencies;
};

// One client: requests one after another, a write then a read, at random.
class Client {
public:
    Client(const QString& api, int requests,
           std::vector<std::pair<qint64, std::pair<int, int>>>& writes, Outcome& outcome,
           QElapsedTimer& clock)
        : api_(api), left_(requests), writes_(writes), outcome_(outcome), clock_(clock)
    {
    }
    void Next()
    {
        if (left_-- <= 0)
            return;
        const bool write = QRandomGenerator::global()->bounded(2) == 0;
        const int output = QRandomGenerator::global()->bounded(1, 5);
        const int input = QRandomGenerator::global()->bounded(1, 5);
        QNetworkRequest request(
            QUrl(api_ + (write ? QStringLiteral("routing/%1").arg(QChar(u'A' + output - 1))
                               : QStringLiteral("routing"))));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json"));
        const qint64 sent = clock_.nsecsElapsed();
        QNetworkReply* reply =
            write ? network_.put(request, QStringLiteral(R"({"input": %1})").arg(input).toUtf8())
                  : network_.get(request);
        QObject::connect(reply, &QNetworkReply::finished, [=, this] {
            outcome_.latencies.push_back(double(clock_.nsecsElapsed() - sent) / 1e6);
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
            reply->deleteLater();
            // A reply that is not this request's own (one lost, or one
            // answered twice, shifts them) shows here.
            const bool own = write ? body.value("outputs").toObject() ==
                                         QJsonObject{{QString(QChar(u'A' + output - 1)), input}}
                                   : body.size() == 4;
            // The first fault is the one to read.
            if ((status != 200 || !own) && outcome_.sound) {
                outcome_.sound = false;
                outcome_.fault =
                    QStringLiteral("status %1, body %2")
                        .arg(status)
                        .arg(QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)));
            }
            // The service numbers its answers in the order it carried the
            // requests out.
            if (write)
                writes_.push_back(
                    {reply->rawHeader("X-Answer-Number").toLongLong(), {output, input}});
            ++answered;
            Next();
        });
    }
    int answered = 0;

private:
    QNetworkAccessManager network_;
    QString api_;
    int left_;
    std::vector<std::pair<qint64, std::pair<int, int>>>& writes_;
    Outcome& outcome_;
    QElapsedTimer& clock_;
};

// The service answers link-down at once while its link is not up: the load
// starts once it is, with the matrix's size read.
bool LinkReady(const QString& api)
{
    return WaitUntil(
        [&] {
            const QJsonObject link = Http(api + QStringLiteral("link"), "GET").Json().toObject();
            return link.value("up").toBool() && link.value("waiting").toInt() == 0;
        },
        30000);
}

Outcome Run(const QString& api, const Load& load)
{
    Outcome outcome;
    if (!LinkReady(api)) {
        outcome.sound = false;
        outcome.fault = QStringLiteral("the link did not come up");
        return outcome;
    }
    std::vector<std::pair<qint64, std::pair<int, int>>> writes;
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < load.clients; ++i)
        clients.push_back(std::make_unique<Client>(api, load.requestsEach, writes, outcome, clock));
    for (auto& client : clients)
        client->Next();
    const auto all = [&] {
        return std::all_of(clients.begin(), clients.end(),
                           [&](const auto& c) { return c->answered == load.requestsEach; });
    };
    if (!WaitUntil(all, 30 * 60 * 1000)) {
        outcome.sound = false;
        outcome.fault = QStringLiteral("not every request was answered");
    }
    outcome.elapsedMs = clock.elapsed();
    // The write carried out last for an output is the one the matrix shows.
    std::sort(writes.begin(), writes.end());
    QJsonObject last;
    for (const auto& [at, write] : writes)
        last.insert(QString(QChar(u'A' + write.first - 1)), write.second);
    const QJsonObject routing = Http(api + QStringLiteral("routing"), "GET").Json().toObject();
    for (auto it = last.begin(); it != last.end(); ++it) {
        if (routing.value(it.key()) != it.value() && outcome.sound) {
            outcome.sound = false;
            outcome.fault = QStringLiteral("output %1 shows %2, the last write was %3")
                                .arg(it.key())
                                .arg(routing.value(it.key()).toInt())
                                .arg(it.value().toInt());
        }
    }
    return outcome;
}

double Quantile(std::vector<double> samples, double q)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[std::size_t(q * double(samples.size() - 1))];
}

int Tcp(const Load& load)
{
    SimProcess sim({"--no-udp"});
    ServiceProcess service({"--tcp", sim.Address(), "--rate", "0", "--follow-ms", "0",
                            "--connections-per-address", "64"});
    if (!sim.Started() || service.Url().isEmpty())
        return 1;
    const Outcome outcome = Run(service.Url() + QStringLiteral("api/v1/"), load);
    const int requests = load.clients * load.requestsEach;
    std::printf("| loopback TCP | %d clients x %d | %d | %.0f | %.1f | %.1f | %s |\n", load.clients,
                load.requestsEach, requests, requests * 1000.0 / double(outcome.elapsedMs),
                Quantile(outcome.latencies, 0.5), Quantile(outcome.latencies, 0.99),
                outcome.sound ? "yes" : qPrintable(outcome.fault));
    return outcome.sound ? 0 : 1;
}

int LineRate(const Load& load)
{
    QTemporaryDir dir;
    const QString tty = dir.filePath(QStringLiteral("tty"));
    SimProcess sim({"--no-udp", "--line-rate", "--pty-link", tty});
    ServiceProcess service({"--serial", tty, "--rate", "0", "--follow-ms", "0",
                            "--connections-per-address", "64", "--trace"});
    if (!sim.Started() || service.Url().isEmpty())
        return 1;
    // The size read at the start is out of the way first.
    Http(service.Url() + QStringLiteral("api/v1/routing"), "GET");
    service.Process().readAllStandardError();
    const Outcome outcome = Run(service.Url() + QStringLiteral("api/v1/"), load);
    const QByteArray trace = service.Process().readAllStandardError();
    const qsizetype frames = trace.count(" -> ") + trace.count(" <- A5 5B");
    const double floorMs = double(frames) * kFrameLineMs;
    const int requests = load.clients * load.requestsEach;
    std::printf(
        "| pseudo-terminal at 19200 8N2 | %d clients x %d | %d | %.1f | %.0f | %.0f | %s |\n",
        load.clients, load.requestsEach, requests, requests * 1000.0 / double(outcome.elapsedMs),
        Quantile(outcome.latencies, 0.5), Quantile(outcome.latencies, 0.99),
        outcome.sound ? "yes" : qPrintable(outcome.fault));
    std::printf("\nOver the paced line: %lld frames, line time %.0f ms; the requests took %lld ms, "
                "%.3fx the line time.\n",
                static_cast<long long>(frames), floorMs, outcome.elapsedMs,
                double(outcome.elapsedMs) / floorMs);
    return outcome.sound ? 0 : 1;
}

int Memory()
{
    SimProcess sim({"--no-udp"});
    ServiceProcess service({"--tcp", sim.Address(), "--rate", "0", "--follow-ms", "0",
                            "--connections-per-address", "64"});
    if (!sim.Started() || service.Url().isEmpty())
        return 1;
    const QString api = service.Url() + QStringLiteral("api/v1/");
    std::printf("| requests served | resident memory of matrix-service |\n|---|---|\n");
    bool sound = true;
    for (int served = 10000; served <= 100000; served += 10000) {
        sound = Run(api, Load{50, 200}).sound && sound;
        std::printf("| %d | %lld KiB |\n", served, static_cast<long long>(service.ResidentKib()));
        std::fflush(stdout);
    }
    return sound ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // Benchmarks keep their settings to themselves too.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    if (arguments.contains(QStringLiteral("--memory")))
        return Memory();
    std::printf("| link | load | requests | per second | median ms | p99 ms | all answered once, "
                "last write kept |\n|---|---|---|---|---|---|---|\n");
    Load load;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--clients")); at > 0)
        load = Load{arguments.value(at + 1).toInt(), arguments.value(at + 2).toInt()};
    const int tcp = Tcp(load);
    // At line rate a request takes tens of milliseconds: fewer of them.
    const int line = LineRate(Load{50, 4});
    return tcp != 0 || line != 0 ? 1 : 0;
}
