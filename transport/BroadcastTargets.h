#pragma once

#include <QHostAddress>
#include <QList>

// Where a search or configuration is broadcast: the configured address
// alone, or without one the limited broadcast and the broadcast address of
// every IPv4 interface that is up, so that a machine with several networks
// reaches the matrix on whichever it is.
QList<QHostAddress> BroadcastTargets(const QString& configured);
