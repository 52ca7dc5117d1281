#pragma once

#include "MqttOptions.h"

#include <QByteArray>
#include <QObject>
#include <QString>

struct mosquitto;
struct mosquitto_message;

// One connection to an MQTT broker through libmosquitto. The library's own
// thread keeps the connection, and connects again with back-off (1 s
// doubling to 30 s) when the broker goes; what it hears reaches this
// object's thread as signals. Publishing may be done at any time: while the
// broker is away a message is dropped, and the state is published whole on
// every connect.
class MqttClient : public QObject {
    Q_OBJECT
public:
    // Larger payloads are dropped unread.
    static constexpr int kMostPayloadBytes = 256;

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
    // Publishes `payload` to `topic` (the will's, to say goodbye), then
    // disconnects and waits for the library's thread to end.
    void Stop(const QString& topic, const QByteArray& payload);

signals:
    void connected();
    void disconnected();
    void messageReceived(const QString& topic, const QByteArray& payload);

private:
    static void OnConnect(mosquitto* handle, void* self, int result);
    static void OnDisconnect(mosquitto* handle, void* self, int result);
    static void OnMessage(mosquitto* handle, void* self, const mosquitto_message* message);

    MqttOptions options_;
    mosquitto* handle_ = nullptr;
    bool running_ = false;
};
