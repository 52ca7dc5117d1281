#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// What Home Assistant's MQTT discovery needs to know of one matrix.
struct DiscoveredMatrix {
    // The topics' base, `<prefix>/<id>`, and the id alone.
    QString base;
    QString id;
    // As the matrix reports them; empty until read.
    QString model;
    QString firmware;
    int outputs = 4;
    // Each input as its state is published: its name, or its number.
    QStringList inputOptions;
    // Each output's name, or its letter.
    QStringList outputLabels;
    QStringList scenes;
};

struct DiscoveryMessage {
    QString topic;
    // Empty: removes what an earlier config made.
    QByteArray payload;
};

// The retained config messages: one `select` an output, one `button` a
// scene, `binary_sensor`s for the link and standby, all of one device.
QList<DiscoveryMessage> DiscoveryMessages(const QString& discoveryPrefix,
                                          const DiscoveredMatrix& matrix);
// The config topic of scene `scene`'s button, to empty when it is deleted.
QString SceneButtonTopic(const QString& discoveryPrefix, const QString& id, const QString& scene);
