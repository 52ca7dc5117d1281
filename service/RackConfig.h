#pragma once

#include "RackTargets.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The rack's file (--config FILE), JSON:
//   {"matrices": [{"name": "bar", "serial": "/dev/ttyUSB0"},
//                 {"name": "hall", "tcp": "192.168.1.50"}]}
// Matrices added or removed while the service runs are written back to it.
std::optional<QList<NamedTarget>> ParseRackConfig(const QByteArray& json, QString& problem);
// The file for `matrices`, with what `earlier` (the file before) held that
// the service does not know.
QByteArray RackConfigJson(const QList<NamedTarget>& matrices, const QByteArray& earlier = {});

// The file read, or written whole in place of the old one; never through a
// symbolic link.
std::optional<QList<NamedTarget>> ReadRackConfig(const QString& path, QString& problem);
bool WriteRackConfig(const QString& path, const QList<NamedTarget>& matrices, QString& problem);
