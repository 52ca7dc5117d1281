#pragma once

#include "MatrixSize.h"
#include "MatrixStore.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QStringList>

#include <optional>
#include <utility>

inline const QString kApiPrefix = QStringLiteral("/api/v1/");

// A request to the API as its path and body read: the path's parts after
// /api/v1, decoded, and the body's JSON.
struct ApiRequest {
    QStringList parts;
    QJsonValue body;
};

// Nothing, with `problem` said, when the path is not the API's or a body
// that should be JSON is not.
std::optional<ApiRequest> ParseApiRequest(const QByteArray& method, const QString& path,
                                          const QByteArray& body, QString& problem);

// The (output, input) pairs a routing body asks for, in its order:
// [{"output": "A", "input": 2}, ...], or {"A": 2, ...} by letter; ports by
// letter, number or name among those of `size`, each output once. Empty,
// with `problem` said, when one cannot be.
QList<std::pair<int, int>> RoutingChanges(const QJsonValue& body, const PortNames& names,
                                          const MatrixSize& size, QString& problem);
