#include "MqttBridge.h"

#include "MatrixService.h"
#include "MqttCommand.h"
#include "PortLetters.h"
#include "SceneBook.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
const QByteArray kOnline = QByteArrayLiteral("online");
const QByteArray kOffline = QByteArrayLiteral("offline");

QByteArray Compact(const QJsonValue& value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

} // namespace

MqttBridge::MqttBridge(MatrixService& service, MqttOptions options, QObject* parent)
    : QObject(parent), service_(service), options_(std::move(options)),
      base_(options_.prefix + QLatin1Char('/') + options_.id),
      client_(options_, QStringLiteral("matrix-service-") + options_.id,
              base_ + QStringLiteral("/availability"), kOffline)
{
    connect(&client_, &MqttClient::connected, this, &MqttBridge::OnConnected);
    connect(&client_, &MqttClient::messageReceived, this, &MqttBridge::OnMessage);
    connect(&service_, &MatrixService::linkChanged, this, [this](bool up) {
        PublishLink(up);
        if (up) {
            PublishStandby(false);
            ReadDeviceOnce();
        }
    });
    connect(&service_, &MatrixService::routingChanged, this,
            [this](const QJsonObject& changed, const QJsonObject&) {
                PublishRouting(changed.keys());
                PublishStandby(false);
            });
    connect(&service_, &MatrixService::standbyReported, this, [this] { PublishStandby(true); });
    connect(&service_, &MatrixService::changed, this,
            [this](const QByteArray& event, const QJsonObject& data) {
                Publish(QStringLiteral("events"),
                        Compact(QJsonObject{{"event", QString::fromLatin1(event)}, {"data", data}}),
                        false);
                if (event == "names") {
                    PublishNames();
                    PublishRouting();
                    PublishDiscovery();
                } else if (event == "scene-saved" || event == "scene-deleted") {
                    PublishScenes();
                    PublishDiscovery();
                }
            });
}

bool MqttBridge::Start(QString& problem)
{
    return client_.Start(problem);
}

void MqttBridge::Stop()
{
    client_.Stop(base_ + QStringLiteral("/availability"), kOffline);
}

void MqttBridge::OnConnected()
{
    // Only this matrix's own commands: nothing else on the broker reaches it.
    client_.Subscribe(base_ + QStringLiteral("/output/+/set"));
    client_.Subscribe(base_ + QStringLiteral("/scene/set"));
    Publish(QStringLiteral("availability"), kOnline, true);
    PublishLink(service_.LinkUp());
    PublishStandby(standby_);
    PublishRouting();
    PublishNames();
    PublishScenes();
    PublishDiscovery();
}

void MqttBridge::OnMessage(const QString& topic, const QByteArray& payload)
{
    if (!topic.startsWith(base_ + QLatin1Char('/')))
        return;
    MqttCommand command =
        ReadMqttCommand(topic.mid(base_.size() + 1), payload, Names().value_or(PortNames{}),
                        service_.Size(), SceneNames().value_or(QStringList{}));
    if (command.kind == MqttCommand::Kind::Ignored)
        return;
    if (pending_.size() >= kMostPending) {
        Tell(command.command, payload, false, OutcomeWord(OutcomeKind::Busy),
             QStringLiteral("%1 commands are waiting already").arg(kMostPending));
        return;
    }
    pending_.push_back({std::move(command), payload});
    if (!running_)
        RunNext();
}

void MqttBridge::RunNext()
{
    // An answer that comes at once (the link down, say) lets this loop go
    // on, rather than start another inside it.
    if (draining_)
        return;
    draining_ = true;
    while (!running_ && !pending_.empty()) {
        const MqttCommand command = std::move(pending_.front().first);
        const QByteArray payload = std::move(pending_.front().second);
        pending_.pop_front();
        if (command.kind != MqttCommand::Kind::Switch && command.kind != MqttCommand::Kind::Scene) {
            Tell(command.command, payload, false, QStringLiteral("bad-input"), command.problem);
            continue;
        }
        running_ = true;
        const auto told = [this, command, payload](const Outcome& outcome, const QJsonValue&) {
            if (outcome.Succeeded())
                PublishStandby(false);
            Tell(command.command, payload, outcome.Succeeded(),
                 outcome.Succeeded() ? QString() : OutcomeWord(outcome.kind), outcome.reason);
            running_ = false;
            RunNext();
        };
        if (command.kind == MqttCommand::Kind::Switch)
            service_.SetRouting(command.wanted, told);
        else
            service_.RecallScene(command.scene, told);
    }
    draining_ = false;
}

void MqttBridge::Tell(const QString& command, const QByteArray& payload, bool ok,
                      const QString& error, const QString& message)
{
    QJsonObject result{{"command", command}, {"ok", ok}};
    // What was asked, where it can be shown as text.
    if (const QString text = PayloadText(payload); !text.isEmpty())
        result.insert("payload", text);
    if (!ok) {
        result.insert("error", error);
        result.insert("message", message);
    }
    Publish(QStringLiteral("result"), Compact(result), false);
}

void MqttBridge::PublishLink(bool up)
{
    Publish(QStringLiteral("link"), up ? "up" : "down", true);
}

void MqttBridge::PublishStandby(bool on)
{
    standby_ = on;
    Publish(QStringLiteral("standby"), on ? "on" : "off", true);
}

void MqttBridge::PublishRouting(const std::optional<QStringList>& outputs)
{
    const QMap<int, int>& known = service_.Routing();
    for (auto it = known.begin(); it != known.end(); ++it) {
        const QString letter(OutputLetter(it.key()));
        if (outputs && !outputs->contains(letter))
            continue;
        Publish(QStringLiteral("output/%1/state").arg(letter), InputText(it.value()).toUtf8(),
                true);
    }
}

std::optional<PortNames> MqttBridge::Names() const
{
    QString problem;
    return service_.Store().Names(service_.Key(), problem);
}

std::optional<QStringList> MqttBridge::SceneNames() const
{
    QString problem;
    const auto scenes = SceneBook(service_.Store(), service_.Key()).Scenes(problem);
    if (!scenes)
        return std::nullopt;
    QStringList names;
    for (const Scene& scene : *scenes)
        names << scene.name;
    return names;
}

QString MqttBridge::InputText(int input) const
{
    const QString name = Names().value_or(PortNames{}).inputs.value(input);
    return name.isEmpty() ? QString::number(input) : name;
}

void MqttBridge::PublishNames()
{
    if (const auto names = Names())
        Publish(QStringLiteral("names"), Compact(NamesToJson(*names)), true);
}

void MqttBridge::PublishScenes()
{
    if (const auto scenes = SceneNames())
        Publish(QStringLiteral("scenes"), Compact(QJsonArray::fromStringList(*scenes)), true);
}

void MqttBridge::ReadDeviceOnce()
{
    if (deviceRead_)
        return;
    deviceRead_ = true;
    service_.ReadInfo([this](const Outcome& outcome, const QJsonValue& value) {
        if (!outcome.Succeeded()) {
            deviceRead_ = false;
            return;
        }
        model_ = value.toObject().value("device").toString();
        firmware_ = value.toObject().value("version").toString();
        PublishDiscovery();
    });
}

void MqttBridge::PublishDiscovery()
{
    // A store that cannot be read now removes no button: what it held is
    // still what the hub knows.
    const auto scenes = SceneNames();
    if (!options_.homeAssistant || !scenes)
        return;
    DiscoveredMatrix matrix{base_, options_.id, model_, firmware_, service_.Size().outputs,
                            {},    {},          *scenes};
    const PortNames names = Names().value_or(PortNames{});
    for (int input = 1; input <= service_.Size().inputs; ++input)
        matrix.inputOptions << InputText(input);
    for (int output = 1; output <= matrix.outputs; ++output)
        matrix.outputLabels << names.outputs.value(output, QString(OutputLetter(output)));
    QSet<QString> buttons;
    for (const QString& scene : matrix.scenes)
        buttons.insert(SceneButtonTopic(options_.discoveryPrefix, matrix.id, scene));
    for (const QString& gone : sceneButtons_ - buttons)
        client_.Publish(gone, QByteArray(), true);
    sceneButtons_ = buttons;
    for (const DiscoveryMessage& message : DiscoveryMessages(options_.discoveryPrefix, matrix))
        client_.Publish(message.topic, message.payload, true);
}

void MqttBridge::Publish(const QString& subtopic, const QByteArray& payload, bool retained)
{
    client_.Publish(base_ + QLatin1Char('/') + subtopic, payload, retained);
}
