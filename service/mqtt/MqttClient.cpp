#include "MqttClient.h"

#include <QDir>
#include <QMetaObject>

#include <mosquitto.h>

namespace {
constexpr int kKeepAliveSeconds = 30;
constexpr unsigned kFirstRetrySeconds = 1;
constexpr unsigned kLastRetrySeconds = 30;
constexpr int kQos = 1;

// The library is set up once for the process, and for good.
void InitLibrary()
{
    static const bool done = [] {
        mosquitto_lib_init();
        return true;
    }();
    Q_UNUSED(done);
}
} // namespace

MqttClient::MqttClient(const MqttOptions& options, const QString& clientId,
                       const QString& willTopic, const QByteArray& willPayload, QObject* parent)
    : QObject(parent), options_(options)
{
    InitLibrary();
    handle_ = mosquitto_new(clientId.toUtf8().constData(), true, this);
    if (!handle_)
        return;
    mosquitto_int_option(handle_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // A state right after a result would otherwise wait for the broker's
    // delayed acknowledgement (about 40 ms).
    mosquitto_int_option(handle_, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_connect_callback_set(handle_, &MqttClient::OnConnect);
    mosquitto_disconnect_callback_set(handle_, &MqttClient::OnDisconnect);
    mosquitto_message_callback_set(handle_, &MqttClient::OnMessage);
    mosquitto_reconnect_delay_set(handle_, kFirstRetrySeconds, kLastRetrySeconds, true);
    const QByteArray topic = willTopic.toUtf8();
    mosquitto_will_set(handle_, topic.constData(), int(willPayload.size()), willPayload.constData(),
                       kQos, true);
}

MqttClient::~MqttClient()
{
    if (running_) {
        mosquitto_disconnect(handle_);
        mosquitto_loop_stop(handle_, false);
    }
    if (handle_)
        mosquitto_destroy(handle_);
}

bool MqttClient::Start(QString& problem)
{
    if (!handle_) {
        problem = QStringLiteral("the MQTT library could not make a client");
        return false;
    }
    if (!options_.user.isEmpty()) {
        const QByteArray user = options_.user.toUtf8();
        mosquitto_username_pw_set(handle_, user.constData(),
                                  options_.password.isEmpty() ? nullptr
                                                              : options_.password.constData());
    }
    if (options_.tls) {
        const QByteArray caFile = QFile::encodeName(options_.caFile);
        const QByteArray caPath = QFile::encodeName(QStringLiteral("/etc/ssl/certs"));
        const int result = mosquitto_tls_set(
            handle_, caFile.isEmpty() ? nullptr : caFile.constData(),
            caFile.isEmpty() ? caPath.constData() : nullptr, nullptr, nullptr, nullptr);
        if (result != MOSQ_ERR_SUCCESS) {
            problem = QStringLiteral("TLS for MQTT: %1").arg(mosquitto_strerror(result));
            return false;
        }
    }
    const QByteArray host = options_.host.toUtf8();
    // A broker away at the start is tried again like one that went away.
    const int result =
        mosquitto_connect_async(handle_, host.constData(), options_.port, kKeepAliveSeconds);
    if (result != MOSQ_ERR_SUCCESS && result != MOSQ_ERR_ERRNO && result != MOSQ_ERR_NO_CONN) {
        problem = QStringLiteral("MQTT broker %1:%2: %3")
                      .arg(options_.host)
                      .arg(options_.port)
                      .arg(mosquitto_strerror(result));
        return false;
    }
    if (result != MOSQ_ERR_SUCCESS)
        mosquitto_reconnect_async(handle_);
    running_ = mosquitto_loop_start(handle_) == MOSQ_ERR_SUCCESS;
    if (!running_)
        problem = QStringLiteral("the MQTT library could not start its thread");
    return running_;
}

void MqttClient::Publish(const QString& topic, const QByteArray& payload, bool retained)
{
    const QByteArray name = topic.toUtf8();
    mosquitto_publish(handle_, nullptr, name.constData(), int(payload.size()), payload.constData(),
                      kQos, retained);
}

void MqttClient::Subscribe(const QString& pattern)
{
    const QByteArray name = pattern.toUtf8();
    mosquitto_subscribe(handle_, nullptr, name.constData(), kQos);
}

void MqttClient::Stop(const QString& topic, const QByteArray& payload)
{
    if (!running_)
        return;
    Publish(topic, payload, true);
    mosquitto_disconnect(handle_);
    mosquitto_loop_stop(handle_, false);
    running_ = false;
}

void MqttClient::OnConnect(mosquitto*, void* self, int result)
{
    if (result != 0)
        return;
    auto* client = static_cast<MqttClient*>(self);
    QMetaObject::invokeMethod(
        client, [client] { emit client->connected(); }, Qt::QueuedConnection);
}

void MqttClient::OnDisconnect(mosquitto*, void* self, int)
{
    auto* client = static_cast<MqttClient*>(self);
    QMetaObject::invokeMethod(
        client, [client] { emit client->disconnected(); }, Qt::QueuedConnection);
}

void MqttClient::OnMessage(mosquitto*, void* self, const mosquitto_message* message)
{
    if (message->payloadlen > kMostPayloadBytes)
        return;
    auto* client = static_cast<MqttClient*>(self);
    const QString topic = QString::fromUtf8(message->topic);
    const QByteArray payload(static_cast<const char*>(message->payload), message->payloadlen);
    QMetaObject::invokeMethod(
        client, [client, topic, payload] { emit client->messageReceived(topic, payload); },
        Qt::QueuedConnection);
}
