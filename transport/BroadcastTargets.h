#pragma once

#include <QList>
#include <QString>

// Where a search or configuration is broadcast, as IPv4 addresses in host
// byte order: the configured address alone, or without one the limited
// broadcast and the broadcast address of every IPv4 interface that is up, so
// that a machine with several networks reaches the matrix on whichever it is.
QList<quint32> BroadcastTargets(const QString& configured);
