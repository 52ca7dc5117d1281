#pragma once

#include "MqttOptions.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

struct mosquitto;
struct mosquitto_message;

// One connection to an MQTT broker through libmosquitto, on a persistent
// session (its subscriptions and the QoS 1 commands sent while it was away
// are kept by a broker that keeps them). A thread of its own keeps the
// connection, and connects again with back-off (1 s doubling to 30 s) when
// the broker goes, refuses it or fails its TLS: the broker never ends the
// service. Each reason it cannot connect is told once, when it changes.
// What it hears reaches this object's thread as signals. Publishing may be
// done at any time: while the broker is away a message is dropped, and the
// state is published whole on every connect.
class MqttClient : public QObject {
    Q_OBJECT
public:
    // Larger payloads are dropped unread: a discovery config fits.
    static constexpr int kMostPayloadBytes = 64 * 1024;

    // `willTopic` gets `willPayload`, retained, when the connection dies
    // without a goodbye.
    MqttClient(const MqttOptions& options, const QString& clientId, const QString& willTopic,
               const QByteArray& willPayload, QObject* parent = nullptr);
    ~MqttClient() override;

    // Starts connecting; false with `problem` when the library refused the
    // options (a CA file it cannot read, say).
    bool Start(QString& problem);
    void Publish(const QString& topic, const QByteArray& payload, bool retained);
    void Subscribe(const QString& pattern);
    // Publishes `payload` to `topic` (the will's, to say goodbye) unless
    // `topic` is empty, then disconnects and waits for the thread to end.
    void Stop(const QString& topic, const QByteArray& payload);

signals:
    void connected();
    void disconnected();
    // `retained`: kept by the broker from before, not sent just now.
    void messageReceived(const QString& topic, const QByteArray& payload, bool retained);
    // Why the broker cannot be reached or refused: told once each time the
    // reason changes.
    void troubled(const QString& reason);

private:
    static void OnConnect(mosquitto* handle, void* self, int result);
    static void OnDisconnect(mosquitto* handle, void* self, int result);
    static void OnMessage(mosquitto* handle, void* self, const mosquitto_message* message);
    static void OnPublished(mosquitto* handle, void* self, int messageId);
    static void OnLog(mosquitto* handle, void* self, int level, const char* text);
    // The thread: the library's loop, run again after each failure.
    void Run();
    // On the thread: tells `reason` unless it was the last told.
    void Trouble(const QString& reason);

    MqttOptions options_;
    mosquitto* handle_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> stopping_{false};
    // The thread's own: the library's last error line, and the last told.
    QString lastError_;
    QString told_;
    std::atomic<bool> up_{false};
    // Published and not yet acknowledged by the broker; under mutex_.
    int unacknowledged_ = 0;
};
