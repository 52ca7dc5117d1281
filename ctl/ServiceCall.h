#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <utility>

// What one matrixctl command asks of a matrix-service, and how the answer
// is printed: as the command prints it on a link of its own, JSON and text.
struct ServiceCall {
    QByteArray method;
    QString path;
    QJsonValue body = QJsonValue::Undefined;
    std::function<std::pair<QJsonValue, QString>(const QJsonValue& answer)> print;
};
