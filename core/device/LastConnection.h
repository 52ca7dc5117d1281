#pragma once

#include <QString>
#include <QStringList>

// How the operator last connected, kept between runs: the controller starts
// in that mode with that port and matrix chosen, and does not connect.
struct LastConnection {
    bool tcp = false;
    QString port;
    QString matrixIp;
    // The addresses the last search found.
    QStringList searchList;

    // A missing or unreadable file gives the defaults.
    static LastConnection Load(const QString& path);
    void Save(const QString& path) const;
};
