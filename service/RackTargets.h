#pragma once

#include "ServiceLink.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// One matrix of a service, by the name its paths and topics use.
struct NamedTarget {
    QString name;
    ServiceTarget target;
};

// The most matrices one service holds: each is a link, timers and queues.
inline constexpr int kMostMatrices = 256;

// What a matrix of a service may be called: letters, digits, '-' and '_',
// 1 to 64 of them, so that it is one level of a path and of a topic.
bool IsMatrixName(const QString& name);
// The name a matrix gets when none is given: its link, as one such level
// ("tcp-192-168-1-50", "serial-dev-ttyUSB0").
QString DefaultMatrixName(const ServiceTarget& target);

// The matrices on a command line, in the order given: each --serial PATH,
// --tcp ADDR or --matrix NAME (one remembered by matrixctl) is one matrix,
// and a --name NAME after it names it. `valueOptions` are the options that
// take a value, whose values are skipped. Nothing, with `problem` said,
// when a name is missing a matrix, invalid or given twice.
std::optional<QList<NamedTarget>>
ReadRackTargets(const QStringList& arguments, const QSet<QString>& valueOptions, QString& problem);
