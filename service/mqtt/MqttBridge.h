#pragma once

#include "HaDiscovery.h"
#include "MatrixStore.h"
#include "MqttClient.h"
#include "MqttCommand.h"
#include "MqttOptions.h"
#include "TimerHost.h"

#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>
#include <utility>

class MatrixService;

// The matrix on an MQTT broker, beside the HTTP front door: its routing,
// names, scenes, link and standby published (retained, so a client that
// comes later sees them), and commands on its own `set` topics carried out
// through the service's queue like any HTTP request, each outcome published
// on `result`. With Home Assistant discovery on, the hub finds the matrix's
// outputs, scenes and link by itself; what was announced and is no longer
// there is taken away.
//
// One service publishes a matrix's topics: a second that finds another
// there before it says so and leaves the broker rather than fight.
class MqttBridge : public QObject {
    Q_OBJECT
public:
    // Commands wait here, and go to the service's queue one at a time, so
    // that they are carried out and answered in the order they came however
    // fast they come; more than this waiting are answered busy.
    static constexpr std::size_t kMostPending = 4096;
    // A command's payload is a port, a name or a scene: a larger one is
    // dropped unread.
    static constexpr qsizetype kMostCommandBytes = 256;
    // A service that hears no other claim the topics in this time has them.
    static constexpr int kClaimMs = 1000;

    // `options.id` is this matrix's level in every topic.
    MqttBridge(MatrixService& service, MqttOptions options, TimerHostFactory& timers,
               QObject* parent = nullptr);

    bool Start(QString& problem);
    // Says `offline` and leaves the broker.
    void Stop();
    // The matrix leaves the service: everything it left retained on the
    // broker is taken away, then it leaves the broker.
    void Forget();
    QString Base() const { return base_; }

private:
    struct Pending {
        quint64 serial = 0;
        MqttCommand command;
        QByteArray payload;
        // Past it, the command is answered queue-timeout and never sent.
        std::unique_ptr<Timer> bound;
    };

    void OnConnected();
    // The topics are this service's: commands are taken, the state told.
    void Own();
    void OnMessage(const QString& topic, const QByteArray& payload, bool retained);
    void OnCommand(const QString& topic, const QByteArray& payload);
    void OnOwnerClaim(const QByteArray& payload);
    void Claim();
    void Yield(const QString& owner);
    void RunNext();
    void Tell(const QString& command, const QByteArray& payload, bool ok, const QString& error = {},
              const QString& message = {});
    void PublishAll();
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
    // Every retained message goes through here, so that what is left on the
    // broker is known.
    void Retain(const QString& topic, const QByteArray& payload);
    // Said once in the service's log.
    void Note(const QString& text);

    MatrixService& service_;
    MqttOptions options_;
    QString base_;
    QString clientId_;
    MqttClient client_;
    std::unique_ptr<TimerHost> timers_;
    Timer claim_;
    // When this service first claimed the topics: the earlier claim keeps them.
    qint64 since_;
    bool owner_ = false;
    bool yielded_ = false;
    bool forgotten_ = false;
    QString model_;
    QString firmware_;
    bool deviceRead_ = false;
    bool standby_ = false;
    std::deque<Pending> pending_;
    // A command of pending_'s is with the service.
    bool running_ = false;
    bool draining_ = false;
    // Topics this service left retained on the broker, configs among them.
    QSet<QString> retained_;
    // The discovery configs announced now; anything else of this matrix's
    // under the discovery prefix is a leftover.
    QSet<QString> announced_;
    // Configs under this matrix's id the broker kept from before.
    QSet<QString> foundRetained_;
    bool retainedCommandNoted_ = false;
    // Commands taken so far, to tell them apart.
    quint64 received_ = 0;
};
