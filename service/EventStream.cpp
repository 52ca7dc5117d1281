#include "EventStream.h"

#include <QDateTime>
#include <QJsonDocument>

namespace {
// Ids go on from the stream's start in milliseconds, times this: a stream
// of a later start, or of the next run of the service, never gives an id
// an earlier one gave, and tells an id of an earlier one from its own.
constexpr quint64 kIdsPerMs = 1024;
} // namespace

EventStream::EventStream(MatrixService& service, TimerHostFactory& timers, QString matrix,
                         QObject* parent)
    : QObject(parent), service_(service), matrix_(std::move(matrix)),
      firstId_(quint64(QDateTime::currentMSecsSinceEpoch()) * kIdsPerMs), lastId_(firstId_),
      timers_(timers.CreateTimerHost()), keepAlive_(
                                             *timers_,
                                             [this] {
                                                 Publish(QByteArrayLiteral(": keep-alive\n\n"));
                                                 keepAlive_.Start(kKeepAliveMs);
                                             },
                                             Timer::Standby::Survives)
{
    connect(&service_, &MatrixService::routingChanged, this,
            [this](const QJsonObject& changed, const QJsonObject& routing) {
                Tell("routing",
                     QJsonObject{{"changed", changed}, {"routing", routing}, {"names", Names()}});
            });
    connect(&service_, &MatrixService::linkChanged, this, [this](bool up, const QString& reason) {
        Tell("link", QJsonObject{{"up", up}, {"reason", reason}});
    });
    connect(&service_, &MatrixService::standbyReported, this, [this] {
        Tell("standby", QJsonObject{{"standby", true}});
    });
    connect(&service_, &MatrixService::changed, this, &EventStream::Tell);
    keepAlive_.Start(kKeepAliveMs);
}

EventStream::~EventStream() = default;

QByteArray EventStream::Message(std::optional<quint64> id, const QByteArray& event,
                                const QJsonObject& data)
{
    return (id ? "id: " + QByteArray::number(*id) + "\n" : QByteArray()) + "event: " + event +
           "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact) + "\n\n";
}

QJsonObject EventStream::Names() const
{
    QString problem;
    const auto names = service_.Store().Names(service_.Key(), problem);
    return names ? NamesToJson(*names) : QJsonObject();
}

QJsonObject EventStream::State() const
{
    // The routing is null until it has been read whole.
    const bool known = service_.Routing().size() >= service_.Size().outputs;
    return QJsonObject{{"matrix", matrix_},
                       {"up", service_.LinkUp()},
                       {"link", service_.Target().Text()},
                       {"routing", known ? QJsonValue(RoutingJson(service_.Routing()))
                                         : QJsonValue(QJsonValue::Null)},
                       {"names", Names()}};
}

int EventStream::Add(Writer writer, std::optional<quint64> lastSeen)
{
    const int client = next_++;
    // What was missed is all here when the event after the last seen is;
    // an id this stream never gave is answered with the state.
    const bool missedKept = lastSeen && *lastSeen >= firstId_ && *lastSeen <= lastId_ &&
                            (*lastSeen == lastId_ || kept_.front().first <= *lastSeen + 1);
    bool taken = true;
    if (missedKept) {
        for (const auto& [id, message] : kept_) {
            if (id > *lastSeen && taken)
                taken = writer(message);
        }
    } else {
        taken = writer(Message(lastId_, "state", State()));
    }
    if (taken)
        clients_.emplace(client, std::move(writer));
    return client;
}

void EventStream::Remove(int client)
{
    clients_.erase(client);
}

void EventStream::Tell(const QByteArray& event, const QJsonObject& data)
{
    // Which matrix it happened to, for clients that follow several.
    QJsonObject told = data;
    told.insert("matrix", matrix_);
    const QByteArray message = Message(++lastId_, event, told);
    kept_.emplace_back(lastId_, message);
    if (kept_.size() > kKept)
        kept_.pop_front();
    Publish(message);
}

void EventStream::Publish(const QByteArray& message)
{
    for (auto it = clients_.begin(); it != clients_.end();) {
        // A copy: a writer that fails may remove its client itself.
        const Writer writer = it->second;
        const int client = it->first;
        ++it;
        if (!writer(message))
            clients_.erase(client);
    }
}
