#include "MqttClient.h"

#include <QDir>
#include <QMetaObject>

#include <algorithm>
#include <chrono>

#include <mosquitto.h>

namespace {
constexpr int kKeepAliveSeconds = 30;
constexpr unsigned kFirstRetrySeconds = 1;
constexpr unsigned kLastRetrySeconds = 30;
constexpr int kQos = 1;
constexpr int kGoodbyeMs = 2000;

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
    // Not a clean session: a broker that keeps sessions keeps the commands
    // sent while the service was away.
    handle_ = mosquitto_new(clientId.toUtf8().constData(), false, this);
    if (!handle_)
        return;
    mosquitto_threaded_set(handle_, true);
    // Every message goes out in the order published, before a goodbye that
    // follows it: none waits for room among those in flight.
    mosquitto_max_inflight_messages_set(handle_, 0);
    mosquitto_int_option(handle_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // A state right after a result would otherwise wait for the broker's
    // delayed acknowledgement (about 40 ms).
    mosquitto_int_option(handle_, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_connect_callback_set(handle_, &MqttClient::OnConnect);
    mosquitto_disconnect_callback_set(handle_, &MqttClient::OnDisconnect);
    mosquitto_message_callback_set(handle_, &MqttClient::OnMessage);
    mosquitto_publish_callback_set(handle_, &MqttClient::OnPublished);
    mosquitto_log_callback_set(handle_, &MqttClient::OnLog);
    mosquitto_reconnect_delay_set(handle_, kFirstRetrySeconds, kLastRetrySeconds, true);
    const QByteArray topic = willTopic.toUtf8();
    mosquitto_will_set(handle_, topic.constData(), int(willPayload.size()), willPayload.constData(),
                       kQos, true);
}

MqttClient::~MqttClient()
{
    Stop({}, {});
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
    // A broker away, refusing or failing its TLS at the start is tried
    // again like one that went away; only options the library cannot take
    // end the start.
    const int result =
        mosquitto_connect_async(handle_, host.constData(), options_.port, kKeepAliveSeconds);
    if (result == MOSQ_ERR_INVAL || result == MOSQ_ERR_NOMEM) {
        problem = QStringLiteral("MQTT broker %1:%2: %3")
                      .arg(options_.host)
                      .arg(options_.port)
                      .arg(mosquitto_strerror(result));
        return false;
    }
    if (result != MOSQ_ERR_SUCCESS)
        Trouble(lastError_.isEmpty() ? QString::fromUtf8(mosquitto_strerror(result))
                                     : std::exchange(lastError_, {}));
    thread_ = std::thread([this] { Run(); });
    return true;
}

void MqttClient::Run()
{
    unsigned delay = kFirstRetrySeconds;
    while (!stopping_) {
        const int result = mosquitto_loop_forever(handle_, 1000, 1);
        if (stopping_)
            return;
        // The library gives up for good on what it deems fatal (TLS among
        // them); the broker may mend, so it is tried again all the same.
        Trouble(lastError_.isEmpty() ? QString::fromUtf8(mosquitto_strerror(result))
                                     : std::exchange(lastError_, {}));
        {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, std::chrono::seconds(delay), [this] { return stopping_.load(); });
        }
        delay = std::min(delay * 2, kLastRetrySeconds);
        if (!stopping_)
            mosquitto_reconnect(handle_);
    }
}

void MqttClient::Trouble(const QString& reason)
{
    if (reason == told_)
        return;
    told_ = reason;
    QMetaObject::invokeMethod(
        this, [this, reason] { emit troubled(reason); }, Qt::QueuedConnection);
}

void MqttClient::Publish(const QString& topic, const QByteArray& payload, bool retained)
{
    const QByteArray name = topic.toUtf8();
    // Counted before it goes: its acknowledgement may come at once.
    {
        std::lock_guard lock(mutex_);
        ++unacknowledged_;
    }
    if (mosquitto_publish(handle_, nullptr, name.constData(), int(payload.size()),
                          payload.constData(), kQos, retained) != MOSQ_ERR_SUCCESS) {
        std::lock_guard lock(mutex_);
        --unacknowledged_;
    }
}

void MqttClient::Subscribe(const QString& pattern)
{
    const QByteArray name = pattern.toUtf8();
    mosquitto_subscribe(handle_, nullptr, name.constData(), kQos);
}

void MqttClient::Stop(const QString& topic, const QByteArray& payload)
{
    if (!thread_.joinable())
        return;
    if (!topic.isEmpty())
        Publish(topic, payload, true);
    {
        // What was published is taken by the broker before the goodbye, or
        // given up after a while.
        std::unique_lock lock(mutex_);
        if (up_)
            wake_.wait_for(lock, std::chrono::milliseconds(kGoodbyeMs),
                           [this] { return unacknowledged_ == 0 || !up_; });
        stopping_ = true;
    }
    wake_.notify_all();
    mosquitto_disconnect(handle_);
    thread_.join();
}

void MqttClient::OnPublished(mosquitto*, void* self, int)
{
    auto* client = static_cast<MqttClient*>(self);
    {
        std::lock_guard lock(client->mutex_);
        if (client->unacknowledged_ > 0)
            --client->unacknowledged_;
    }
    client->wake_.notify_all();
}

void MqttClient::OnLog(mosquitto*, void* self, int level, const char* text)
{
    if (level == MOSQ_LOG_ERR)
        static_cast<MqttClient*>(self)->lastError_ = QString::fromUtf8(text);
}

void MqttClient::OnConnect(mosquitto*, void* self, int result)
{
    auto* client = static_cast<MqttClient*>(self);
    if (result != 0) {
        // A wrong password or an unknown user: said, and tried again.
        client->Trouble(QStringLiteral("the broker refused the connection: %1")
                            .arg(QString::fromUtf8(mosquitto_connack_string(result))));
        return;
    }
    client->up_ = true;
    client->Trouble({});
    QMetaObject::invokeMethod(
        client, [client] { emit client->connected(); }, Qt::QueuedConnection);
}

void MqttClient::OnDisconnect(mosquitto*, void* self, int result)
{
    auto* client = static_cast<MqttClient*>(self);
    // A connection refused or never made is told by its own reason.
    if (result != 0 && !client->stopping_ && client->up_.exchange(false))
        client->Trouble(QStringLiteral("the connection to the broker was lost"));
    client->up_ = false;
    {
        // Nothing in flight is acknowledged on a connection gone.
        std::lock_guard lock(client->mutex_);
        client->unacknowledged_ = 0;
    }
    client->wake_.notify_all();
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
    const bool retained = message->retain;
    QMetaObject::invokeMethod(
        client,
        [client, topic, payload, retained] {
            emit client->messageReceived(topic, payload, retained);
        },
        Qt::QueuedConnection);
}
