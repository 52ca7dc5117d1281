#include "EventStream.h"

#include <QJsonDocument>

EventStream::EventStream(MatrixService& service, TimerHostFactory& timers, QObject* parent)
    : QObject(parent), service_(service), timers_(timers.CreateTimerHost()),
      keepAlive_(
          *timers_,
          [this] {
              Publish(QByteArrayLiteral(": keep-alive\n\n"));
              keepAlive_.Start(kKeepAliveMs);
          },
          Timer::Standby::Survives)
{
    connect(
        &service_, &MatrixService::routingChanged, this,
        [this](const QJsonObject& changed, const QJsonObject& routing) {
            Publish(Message("routing", QJsonObject{{"changed", changed}, {"routing", routing}}));
        });
    connect(&service_, &MatrixService::linkChanged, this, [this](bool up, const QString& reason) {
        Publish(Message("link", QJsonObject{{"up", up}, {"reason", reason}}));
    });
    connect(&service_, &MatrixService::standbyReported, this, [this] {
        Publish(Message("standby", QJsonObject{{"standby", true}}));
    });
    keepAlive_.Start(kKeepAliveMs);
}

EventStream::~EventStream() = default;

QByteArray EventStream::Message(const QByteArray& event, const QJsonObject& data)
{
    return "event: " + event + "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact) +
           "\n\n";
}

QJsonObject EventStream::State() const
{
    return QJsonObject{{"up", service_.LinkUp()},
                       {"link", service_.Target().Text()},
                       {"routing", RoutingJson(service_.Routing())}};
}

int EventStream::Add(Writer writer)
{
    const int client = next_++;
    if (writer(Message("state", State())))
        clients_.emplace(client, std::move(writer));
    return client;
}

void EventStream::Remove(int client)
{
    clients_.erase(client);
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
