#pragma once

#include <QString>
#include <QStringList>

// What the command line sets for one run; nothing is kept between runs.
struct ProgramSettings {
    // Where the matrix search and configuration are broadcast; empty: to
    // every network this machine is on.
    QString broadcastAddress;
    // Serial ports the system does not enumerate (pseudo-terminals).
    QStringList portPaths;
    // Where the last connection is kept between runs; empty: nowhere.
    QString lastConnectionFile;
};
