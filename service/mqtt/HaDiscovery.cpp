/*
 * Builds Home Assistant's MQTT discovery configs for one matrix: a select for each output, a
 * button for each scene, and binary sensors for the link and standby. Config adds the availability
 * topic and the device block to each entity and serializes it compactly beside its config topic,
 * so every entity belongs to one device and shares its availability. SceneKey gives scene buttons
 * ids that fit in topics and unique ids whatever the scene's name.
 */
#include "HaDiscovery.h"

#include "MqttOptions.h"
#include "PortLetters.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
QJsonObject Device(const DiscoveredMatrix& matrix)
{
    // The identifiers and name come from the id alone; model and firmware are added only once they
    // are known, so no empty field is sent.
    QJsonObject device{{"identifiers", QJsonArray{QStringLiteral("matrix_%1").arg(matrix.id)}},
                       {"name", QStringLiteral("HDMI matrix %1").arg(matrix.id)},
                       {"manufacturer", QStringLiteral("HDMI matrix")}};
    if (!matrix.model.isEmpty())
        device.insert("model", matrix.model);
    if (!matrix.firmware.isEmpty())
        device.insert("sw_version", matrix.firmware);
    return device;
}

// Scene names may hold anything; their buttons' ids must not.
QString SceneKey(const QString& scene)
{
    // The key is the scene as a topic level, cut to 32 characters, then 12 hex digits of its
    // SHA-256: two long names alike in their first 32 characters still differ, and one scene
    // always gives one key, so its button's topic can be found again to empty it.
    const QByteArray hash =
        QCryptographicHash::hash(scene.toUtf8(), QCryptographicHash::Sha256).toHex().left(12);
    return TopicLevel(scene).left(32) + QLatin1Char('_') + QString::fromLatin1(hash);
}

DiscoveryMessage Config(const QString& topic, QJsonObject config, const DiscoveredMatrix& matrix)
{
    config.insert("availability_topic", matrix.base + QStringLiteral("/availability"));
    config.insert("device", Device(matrix));
    return {topic, QJsonDocument(config).toJson(QJsonDocument::Compact)};
}
} // namespace

QString SceneButtonTopic(const QString& discoveryPrefix, const QString& id, const QString& scene)
{
    return QStringLiteral("%1/button/%2/scene_%3/config").arg(discoveryPrefix, id, SceneKey(scene));
}

QList<DiscoveryMessage> DiscoveryMessages(const QString& discoveryPrefix,
                                          const DiscoveredMatrix& matrix)
{
    QList<DiscoveryMessage> messages;
    for (int output = 1; output <= matrix.outputs; ++output) {
        const QString letter(OutputLetter(output));
        // Labels at indexes 0..3 serve outputs 1..4; an output with no label, or with its letter
        // as its label, is called "Output" and its letter, while one labelled "Desk" is called
        // "Desk".
        const QString label = matrix.outputLabels.value(output - 1, letter);
        messages << Config(
            QStringLiteral("%1/select/%2/output_%3/config").arg(discoveryPrefix, matrix.id, letter),
            {{"name", label == letter ? QStringLiteral("Output %1").arg(letter) : label},
             {"unique_id", QStringLiteral("%1_output_%2").arg(matrix.id, letter)},
             {"command_topic", QStringLiteral("%1/output/%2/set").arg(matrix.base, letter)},
             {"state_topic", QStringLiteral("%1/output/%2/state").arg(matrix.base, letter)},
             {"options", QJsonArray::fromStringList(matrix.inputOptions)},
             {"icon", QStringLiteral("mdi:video-input-hdmi")}},
            matrix);
    }
    for (const QString& scene : matrix.scenes) {
        messages << Config(
            SceneButtonTopic(discoveryPrefix, matrix.id, scene),
            {{"name", QStringLiteral("Scene %1").arg(scene)},
             {"unique_id", QStringLiteral("%1_scene_%2").arg(matrix.id, SceneKey(scene))},
             {"command_topic", matrix.base + QStringLiteral("/scene/set")},
             {"payload_press", scene}},
            matrix);
    }
    messages << Config(
        QStringLiteral("%1/binary_sensor/%2/link/config").arg(discoveryPrefix, matrix.id),
        {{"name", QStringLiteral("Link")},
         {"unique_id", matrix.id + QStringLiteral("_link")},
         {"device_class", QStringLiteral("connectivity")},
         {"state_topic", matrix.base + QStringLiteral("/link")},
         {"payload_on", QStringLiteral("up")},
         {"payload_off", QStringLiteral("down")}},
        matrix);
    messages << Config(
        QStringLiteral("%1/binary_sensor/%2/standby/config").arg(discoveryPrefix, matrix.id),
        {{"name", QStringLiteral("Standby")},
         {"unique_id", matrix.id + QStringLiteral("_standby")},
         {"state_topic", matrix.base + QStringLiteral("/standby")},
         {"payload_on", QStringLiteral("on")},
         {"payload_off", QStringLiteral("off")}},
        matrix);
    return messages;
}
