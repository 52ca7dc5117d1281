/*
 * Bridges one matrix service and an MQTT broker: it publishes availability, link, standby,
 * routing, names and scenes under base_, with Home Assistant discovery when asked, and carries out
 * switch and scene commands from the broker. Publishing needs ownership: on each connect the
 * bridge claims base_/owner with its start time, the service started earlier keeps the topics, and
 * the later one yields and disconnects. Commands wait in pending_ and run one at a time through
 * MatrixService, each answered on the result topic. retained_ and announced_ record what this
 * bridge has left on the broker so it can be emptied or put right.
 */
#include "MqttBridge.h"

#include "MatrixService.h"
#include "MqttCommand.h"
#include "PortLetters.h"
#include "SceneBook.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtDebug>

#include <algorithm>

namespace {
const QByteArray kOnline = QByteArrayLiteral("online");
const QByteArray kOffline = QByteArrayLiteral("offline");

QByteArray Compact(const QJsonValue& value)
{
    // Only arrays and objects are passed; anything else would become an empty object.
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

} // namespace

MqttBridge::MqttBridge(MatrixService& service, MqttOptions options, TimerHostFactory& timers,
                       QObject* parent)
    : QObject(parent), service_(service), options_(std::move(options)),
      base_(options_.prefix + QLatin1Char('/') + options_.id),
      // Each service its own: two services on one broker never knock each
      // other off, and one keeps its session from one start to the next.
      clientId_(QStringLiteral("matrix-service-%1-%2")
                    .arg(options_.id,
                         QString::fromLatin1(QCryptographicHash::hash(options_.instance.toUtf8(),
                                                                      QCryptographicHash::Sha1)
                                                 .toHex()
                                                 .left(8)))),
      client_(options_, clientId_, base_ + QStringLiteral("/availability"), kOffline),
      timers_(timers.CreateTimerHost()), claim_(
                                             *timers_, [this] { Own(); }, Timer::Standby::Survives),
      since_(QDateTime::currentMSecsSinceEpoch())
{
    connect(&client_, &MqttClient::connected, this, &MqttBridge::OnConnected);
    connect(&client_, &MqttClient::messageReceived, this, &MqttBridge::OnMessage);
    // An empty reason is read as the client connected again.
    connect(&client_, &MqttClient::troubled, this, [this](const QString& reason) {
        qWarning().noquote() << QStringLiteral("matrix-service: MQTT %1 at %2:%3: %4")
                                    .arg(base_, options_.host)
                                    .arg(options_.port)
                                    .arg(reason.isEmpty() ? QStringLiteral("connected again")
                                                          : reason);
    });
    // A link that comes up is taken as out of standby, and the model and firmware are read once
    // for the bridge's life, unless the read fails.
    connect(&service_, &MatrixService::linkChanged, this, [this](bool up) {
        PublishLink(up);
        if (up) {
            PublishStandby(false);
            ReadDeviceOnce();
        }
    });
    connect(&service_, &MatrixService::routingChanged, this,
            [this](const QJsonObject& changed, const QJsonObject&) {
                // Only the outputs whose routing changed are published again.
                PublishRouting(changed.keys());
                PublishStandby(false);
            });
    connect(&service_, &MatrixService::standbyReported, this, [this] { PublishStandby(true); });
    connect(&service_, &MatrixService::changed, this,
            [this](const QByteArray& event, const QJsonObject& data) {
                Publish(QStringLiteral("events"),
                        Compact(QJsonObject{{"event", QString::fromLatin1(event)}, {"data", data}}),
                        false);
                // The config that lists a name goes before the state that
                // carries it.
                if (event == "names") {
                    PublishDiscovery();
                    PublishNames();
                    PublishRouting();
                } else if (event == "scene-saved" || event == "scene-deleted") {
                    PublishDiscovery();
                    PublishScenes();
                }
            });
}

bool MqttBridge::Start(QString& problem)
{
    return client_.Start(problem);
}

void MqttBridge::Stop()
{
    // Only the owner publishes offline on stopping, and not after Forget, which has emptied the
    // topics already.
    client_.Stop(owner_ && !forgotten_ ? base_ + QStringLiteral("/availability") : QString(),
                 kOffline);
}

void MqttBridge::Forget()
{
    forgotten_ = true;
    if (owner_) {
        // Copied, since Retain with an empty payload removes topics from retained_ while this loop
        // runs.
        for (const QString& topic : QSet<QString>(retained_))
            Retain(topic, QByteArray());
    }
    client_.Stop({}, {});
}

void MqttBridge::OnConnected()
{
    // Once yielded, a reconnect claims nothing: yielded_ is set only in Yield and cleared nowhere
    // here.
    if (yielded_)
        return;
    client_.Subscribe(base_ + QStringLiteral("/owner"));
    if (options_.homeAssistant) {
        // Home Assistant's birth message asks for the configs again; what is
        // kept under this matrix's id is checked for leftovers.
        client_.Subscribe(options_.discoveryPrefix + QStringLiteral("/status"));
        client_.Subscribe(
            QStringLiteral("%1/+/%2/+/config").arg(options_.discoveryPrefix, options_.id));
    }
    // The claim goes out on every connect; an owner takes its topics back at once, while a new
    // bridge waits kClaimMs for an earlier claim that would make it yield.
    Claim();
    // Topics held before the broker went are still this service's.
    if (owner_)
        Own();
    else
        claim_.Start(kClaimMs);
}

void MqttBridge::Claim()
{
    client_.Publish(base_ + QStringLiteral("/owner"),
                    Compact(QJsonObject{{"instance", clientId_}, {"since", since_}}), false);
}

void MqttBridge::Own()
{
    owner_ = true;
    // Only this matrix's own commands: nothing else on the broker reaches it.
    client_.Subscribe(base_ + QStringLiteral("/output/+/set"));
    client_.Subscribe(base_ + QStringLiteral("/scene/set"));
    // A service that left these topics may still have its last will said
    // for it: this one, alive, says otherwise.
    client_.Subscribe(base_ + QStringLiteral("/availability"));
    PublishAll();
}

void MqttBridge::PublishAll()
{
    Publish(QStringLiteral("availability"), kOnline, true);
    PublishLink(service_.LinkUp());
    PublishStandby(standby_);
    PublishRouting();
    PublishNames();
    PublishScenes();
    PublishDiscovery();
}

void MqttBridge::OnOwnerClaim(const QByteArray& payload)
{
    const QJsonObject claim = QJsonDocument::fromJson(payload).object();
    const QString instance = claim.value("instance").toString();
    // since is read through a double, as JSON numbers are; a claim without it reads as 0.
    const qint64 since = qint64(claim.value("since").toDouble());
    // Its own claim, heard back from the broker, changes nothing.
    if (instance.isEmpty() || instance == clientId_)
        return;
    // The earlier start wins: a claim since 1000 makes a bridge since 2000 yield; at equal times
    // the smaller instance string wins.
    if (since < since_ || (since == since_ && instance < clientId_)) {
        Yield(instance);
        return;
    }
    // The other yields on hearing this; what it may have published is put
    // right.
    Claim();
    if (owner_)
        PublishAll();
}

void MqttBridge::Yield(const QString& owner)
{
    yielded_ = true;
    owner_ = false;
    claim_.Stop();
    qWarning().noquote()
        << QStringLiteral("matrix-service: another service (%1) publishes %2 on the broker "
                          "already; this one leaves it. Give this matrix another name: --name "
                          "NAME after its link, or --mqtt-id ID for a service of one matrix")
               .arg(owner, base_);
    // Stopped with no closing message, so the owner's availability is left as it is.
    client_.Stop({}, {});
}

void MqttBridge::OnMessage(const QString& topic, const QByteArray& payload, bool retained)
{
    if (yielded_)
        return;
    if (topic == base_ + QStringLiteral("/owner")) {
        OnOwnerClaim(payload);
        return;
    }
    if (options_.homeAssistant && topic == options_.discoveryPrefix + QStringLiteral("/status")) {
        // Home Assistant coming online gets the configs again, and only from the owner.
        if (payload == kOnline && owner_)
            PublishDiscovery();
        return;
    }
    if (options_.homeAssistant && topic.startsWith(options_.discoveryPrefix + QLatin1Char('/'))) {
        // Announced once and no longer there (a scene deleted while the
        // service was away, a broker restored from an older file): taken away.
        if (!retained || payload.isEmpty())
            return;
        // Once announced_ holds this bridge's configs, a retained config under its id that it did
        // not announce is emptied at once; before that, PublishDiscovery judges it.
        if (owner_ && !announced_.isEmpty()) {
            if (!announced_.contains(topic))
                client_.Publish(topic, QByteArray(), true);
        } else {
            // Judged once this service announces what is there now.
            foundRetained_.insert(topic);
        }
        return;
    }
    // Every topic below needs ownership and must lie under base_.
    if (!owner_ || !topic.startsWith(base_ + QLatin1Char('/')))
        return;
    if (topic == base_ + QStringLiteral("/availability")) {
        // Only offline is answered, so this bridge's own online, heard back, starts no loop.
        if (payload == kOffline)
            Publish(QStringLiteral("availability"), kOnline, true);
        return;
    }
    // A command kept by the broker was meant for its moment, not for every
    // start and reconnect since.
    if (retained) {
        // Told once for the bridge's life; every retained command is still dropped.
        if (!std::exchange(retainedCommandNoted_, true))
            Note(QStringLiteral("a retained command on %1 is not carried out; publish commands "
                                "without the retain flag")
                     .arg(topic));
        return;
    }
    OnCommand(topic, payload);
}

void MqttBridge::OnCommand(const QString& topic, const QByteArray& payload)
{
    // Payloads above kMostCommandBytes are dropped with no answer.
    if (payload.size() > kMostCommandBytes)
        return;
    // The topic is read below base_, as "output/A/set"; names and scenes are read afresh for each
    // command, and empty ones stand in when the store cannot be read.
    MqttCommand command =
        ReadMqttCommand(topic.mid(base_.size() + 1), payload, Names().value_or(PortNames{}),
                        service_.Size(), SceneNames().value_or(QStringList{}));
    if (command.kind == MqttCommand::Kind::Ignored)
        return;
    // The queue holds at most kMostPending; one more is answered at once with the Busy word.
    if (pending_.size() >= kMostPending) {
        Tell(command.command, payload, false, OutcomeWord(OutcomeKind::Busy),
             QStringLiteral("%1 commands are waiting already").arg(kMostPending));
        return;
    }
    // The serial lets the timer find its own entry after others have left the queue; once its
    // entry is gone, the lookup finds nothing and no answer is sent twice.
    const quint64 serial = ++received_;
    pending_.push_back(Pending{serial, std::move(command), payload, nullptr});
    Pending& waiting = pending_.back();
    // As long as an HTTP request may wait for its turn, and no longer.
    waiting.bound = std::make_unique<Timer>(
        *timers_,
        [this, serial] {
            const auto it =
                std::find_if(pending_.begin(), pending_.end(),
                             [serial](const Pending& each) { return each.serial == serial; });
            if (it == pending_.end())
                return;
            const QString command = it->command.command;
            // Copied out before erase, which ends the entry they live in.
            const QByteArray payload = it->payload;
            pending_.erase(it);
            Tell(command, payload, false, OutcomeWord(OutcomeKind::QueueTimedOut),
                 QStringLiteral("the matrix had not got to it after %1 s")
                     .arg(MatrixService::kMostQueueWaitMs / 1000));
        },
        Timer::Standby::Survives);
    waiting.bound->Start(MatrixService::kMostQueueWaitMs);
    // Another command running means its answer will call RunNext.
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
    // The loop stops as soon as a command runs; those that cannot run are answered and the next
    // one taken.
    while (!running_ && !pending_.empty()) {
        const MqttCommand command = std::move(pending_.front().command);
        const QByteArray payload = std::move(pending_.front().payload);
        pending_.pop_front();
        // A command ReadMqttCommand could not read carries its problem and is answered here in its
        // turn, so results keep the order the commands came in.
        if (command.kind != MqttCommand::Kind::Switch && command.kind != MqttCommand::Kind::Scene) {
            Tell(command.command, payload, false, QStringLiteral("bad-input"), command.problem);
            continue;
        }
        // Set before the call, as the answer may come inside it; that answer's RunNext returns on
        // draining_, and this loop goes on.
        running_ = true;
        // Command and payload are held by value: their queue entry is gone by the time the answer
        // comes.
        const auto told = [this, command, payload](const Outcome& outcome, const QJsonValue&) {
            // A success means the matrix answered, so it is taken as out of standby.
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

void MqttBridge::Note(const QString& text)
{
    qWarning().noquote() << QStringLiteral("matrix-service: MQTT %1: %2").arg(base_, text);
}

void MqttBridge::Tell(const QString& command, const QByteArray& payload, bool ok,
                      const QString& error, const QString& message)
{
    // ok true carries no error or message; a failure carries both, with the error as an
    // OutcomeWord or "bad-input".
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
    // Kept so PublishAll publishes the last standby state again.
    standby_ = on;
    Publish(QStringLiteral("standby"), on ? "on" : "off", true);
}

void MqttBridge::PublishRouting(const std::optional<QStringList>& outputs)
{
    // One state topic for each output the service knows a route for; the payload is the input's
    // name, or its number when it has no name.
    const QMap<int, int>& known = service_.Routing();
    for (auto it = known.begin(); it != known.end(); ++it) {
        const QString letter(OutputLetter(it.key()));
        // outputs holds letters; without it every known output is published.
        if (outputs && !outputs->contains(letter))
            continue;
        Publish(QStringLiteral("output/%1/state").arg(letter), InputText(it.value()).toUtf8(),
                true);
    }
}

std::optional<PortNames> MqttBridge::Names() const
{
    QString problem;
    // The store is read on every call, so a name changed elsewhere is used at once; a failed read
    // gives nullopt and its problem is dropped.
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
    // An input with no name, or with names that cannot be read, is shown by its number: input 3
    // gives "3".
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
    // Set before the reply, so a second link-up while it waits reads nothing again; a failed read
    // clears it for the next link-up.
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
    // Only an owner with Home Assistant on announces anything.
    if (!options_.homeAssistant || !scenes || !owner_)
        return;
    DiscoveredMatrix matrix{base_, options_.id, model_, firmware_, service_.Size().outputs,
                            {},    {},          *scenes};
    const PortNames names = Names().value_or(PortNames{});
    for (int input = 1; input <= service_.Size().inputs; ++input)
        matrix.inputOptions << InputText(input);
    for (int output = 1; output <= matrix.outputs; ++output)
        matrix.outputLabels << names.outputs.value(output, QString(OutputLetter(output)));
    QSet<QString> now;
    for (const DiscoveryMessage& message : DiscoveryMessages(options_.discoveryPrefix, matrix))
        now.insert(message.topic);
    // A scene deleted, or an output the matrix no longer has: its config goes.
    for (const QString& gone : (announced_ | std::exchange(foundRetained_, {})) - now)
        Retain(gone, QByteArray());
    // Updated before the configs go out, so their retained copies heard back are known as this
    // bridge's own.
    announced_ = now;
    for (const DiscoveryMessage& message : DiscoveryMessages(options_.discoveryPrefix, matrix))
        Retain(message.topic, message.payload);
}

void MqttBridge::Publish(const QString& subtopic, const QByteArray& payload, bool retained)
{
    // Only the topics' owner speaks on them.
    if (!owner_)
        return;
    const QString topic = base_ + QLatin1Char('/') + subtopic;
    if (retained)
        Retain(topic, payload);
    else
        client_.Publish(topic, payload, false);
}

void MqttBridge::Retain(const QString& topic, const QByteArray& payload)
{
    // retained_ records each topic this bridge has left retained, so Forget can empty them all; an
    // empty retained payload removes the broker's copy.
    if (payload.isEmpty())
        retained_.remove(topic);
    else
        retained_.insert(topic);
    client_.Publish(topic, payload, true);
}
