#pragma once

#include "MatrixService.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>

#include <functional>
#include <map>
#include <memory>

// The event stream every client may follow: routing changes, the link going
// up or down, and standby, as Server-Sent Events. A client that cannot take
// what it is sent is let go, so that none holds the others up.
class EventStream : public QObject {
    Q_OBJECT
public:
    // Sent to idle clients, so that a client gone away is found out.
    static constexpr int kKeepAliveMs = 15000;

    EventStream(MatrixService& service, TimerHostFactory& timers, QObject* parent = nullptr);
    ~EventStream() override;

    // Takes one message; false when the client cannot take it, and is gone.
    using Writer = std::function<bool(const QByteArray& message)>;
    // A new client: it is sent the state now first. Returns its number.
    int Add(Writer writer);
    void Remove(int client);
    qsizetype Clients() const { return qsizetype(clients_.size()); }

    // "event: NAME\ndata: {...}\n\n".
    static QByteArray Message(const QByteArray& event, const QJsonObject& data);

private:
    void Publish(const QByteArray& message);
    QJsonObject State() const;

    MatrixService& service_;
    std::map<int, Writer> clients_;
    int next_ = 1;
    std::unique_ptr<TimerHost> timers_;
    Timer keepAlive_;
};
