#pragma once

#include "MatrixService.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// The event stream every client may follow, as Server-Sent Events: every
// change the service makes or sees (routing, link, standby, names, scenes,
// port status, beep, EDID), each with an id. A client that comes back with
// the last id it saw is sent what it missed, or the state afresh when that
// is no longer kept. A client that cannot take what it is sent is let go,
// so that none holds the others up.
class EventStream : public QObject {
    Q_OBJECT
public:
    // Sent to idle clients, so that a client gone away is found out.
    static constexpr int kKeepAliveMs = 15000;
    // Events kept for clients that come back.
    static constexpr std::size_t kKept = 256;

    // `matrix`: the name every event carries.
    EventStream(MatrixService& service, TimerHostFactory& timers, QString matrix,
                QObject* parent = nullptr);
    ~EventStream() override;

    // Takes one message; false when the client cannot take it, and is gone.
    using Writer = std::function<bool(const QByteArray& message)>;
    // A new client, or one back with the id of the last event it saw: it is
    // sent the state now, or what it missed. Returns its number.
    int Add(Writer writer, std::optional<quint64> lastSeen = std::nullopt);
    void Remove(int client);
    qsizetype Clients() const { return qsizetype(clients_.size()); }

    // "id: N\nevent: NAME\ndata: {...}\n\n"; without an id, one that is not
    // this stream's to resume from.
    static QByteArray Message(std::optional<quint64> id, const QByteArray& event,
                              const QJsonObject& data);

private:
    // Numbers the event, keeps it and sends it to every client.
    void Tell(const QByteArray& event, const QJsonObject& data);
    void Publish(const QByteArray& message);
    QJsonObject State() const;
    QJsonObject Names() const;

    MatrixService& service_;
    QString matrix_;
    std::map<int, Writer> clients_;
    int next_ = 1;
    quint64 firstId_;
    quint64 lastId_;
    std::deque<std::pair<quint64, QByteArray>> kept_;
    std::unique_ptr<TimerHost> timers_;
    Timer keepAlive_;
};
