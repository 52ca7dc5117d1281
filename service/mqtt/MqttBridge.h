#pragma once

#include "HaDiscovery.h"
#include "MatrixStore.h"
#include "MqttClient.h"
#include "MqttCommand.h"
#include "MqttOptions.h"

#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <deque>
#include <optional>
#include <utility>

class MatrixService;

// The matrix on an MQTT broker, beside the HTTP front door: its routing,
// names, scenes, link and standby published (retained, so a client that
// comes later sees them), and commands on its own `set` topics carried out
// through the service's queue like any HTTP request, each outcome published
// on `result`. With Home Assistant discovery on, the hub finds the matrix's
// outputs, scenes and link by itself.
class MqttBridge : public QObject {
    Q_OBJECT
public:
    // Commands wait here, and go to the service's queue one at a time, so
    // that they are carried out and answered in the order they came however
    // fast they come; more than this waiting are answered busy.
    static constexpr std::size_t kMostPending = 4096;

    // `options.id` is this matrix's level in every topic.
    MqttBridge(MatrixService& service, MqttOptions options, QObject* parent = nullptr);

    bool Start(QString& problem);
    // Says `offline` and leaves the broker.
    void Stop();
    QString Base() const { return base_; }

private:
    void OnConnected();
    void OnMessage(const QString& topic, const QByteArray& payload);
    void RunNext();
    void Tell(const QString& command, const QByteArray& payload, bool ok, const QString& error = {},
              const QString& message = {});
    void PublishLink(bool up);
    void PublishStandby(bool on);
    // The state of `outputs` (letters), or of every output.
    void PublishRouting(const std::optional<QStringList>& outputs = std::nullopt);
    void PublishNames();
    void PublishScenes();
    void PublishDiscovery();
    void ReadDeviceOnce();
    std::optional<PortNames> Names() const;
    std::optional<QStringList> SceneNames() const;
    QString InputText(int input) const;
    void Publish(const QString& subtopic, const QByteArray& payload, bool retained);

    MatrixService& service_;
    MqttOptions options_;
    QString base_;
    MqttClient client_;
    QString model_;
    QString firmware_;
    bool deviceRead_ = false;
    bool standby_ = false;
    std::deque<std::pair<MqttCommand, QByteArray>> pending_;
    // A command of pending_'s is with the service.
    bool running_ = false;
    bool draining_ = false;
    // Scene buttons configured, so that a deleted scene's can be removed.
    QSet<QString> sceneButtons_;
};
