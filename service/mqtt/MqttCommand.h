#pragma once

#include "MatrixSize.h"
#include "MatrixStore.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// What a message on one of the service's `set` topics asks for.
struct MqttCommand {
    enum class Kind {
        Ignored,  // not a topic the service takes commands on
        BadInput, // a command topic, but no port, name or scene it can carry out
        Switch,   // `wanted`: (output, input) pairs
        Scene,    // `scene`: the name of a scene known
    };
    Kind kind = Kind::Ignored;
    // The topic below the service's base, as `result` names it: "output/B/set".
    QString command;
    QList<std::pair<int, int>> wanted;
    QString scene;
    // Why it is bad input.
    QString problem;
};

// Reads `payload` sent to `subtopic` (the topic below the service's base):
// output/<letter or name>/set and output/all/set take an input by number or
// name, scene/set a scene's name. Payloads are plain UTF-8 text.
MqttCommand ReadMqttCommand(const QString& subtopic, const QByteArray& payload,
                            const PortNames& names, const MatrixSize& size,
                            const QStringList& scenes);

// The payload as text for `result`, when it is plain UTF-8 without control
// characters; empty otherwise.
QString PayloadText(const QByteArray& payload);
