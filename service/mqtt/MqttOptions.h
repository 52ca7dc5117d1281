#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>

#include <optional>

// How matrix-service reaches an MQTT broker (--mqtt and the options beside it).
struct MqttOptions {
    QString host;
    int port = 1883;
    // mqtts://: TLS, checked against the system's CA store or `caFile`.
    bool tls = false;
    QString caFile;
    QString user;
    // Read from --mqtt-password-file, a file of its owner's alone.
    QByteArray password;
    QString prefix = QStringLiteral("matrix");
    // This matrix's part of every topic; empty until the link names it.
    QString id;
    // Which service this is among those on one broker (its host and port):
    // its client ids are its own, the same from one start to the next.
    QString instance;
    bool homeAssistant = false;
    QString discoveryPrefix = QStringLiteral("homeassistant");
};

QList<QCommandLineOption> MqttCommandLineOptions();

class QCommandLineParser;
// The broker asked for, nothing when --mqtt is not given; `problem` is said
// when the options are wrong.
std::optional<MqttOptions> ReadMqttOptions(const QCommandLineParser& parser, QString& problem);

// A topic level made of letters, digits, '-' and '_' only: no wildcard, no
// level separator, nothing a broker or a hub reads specially.
QString TopicLevel(const QString& text);
