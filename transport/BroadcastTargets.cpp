#include "BroadcastTargets.h"

#include <QNetworkInterface>

QList<QHostAddress> BroadcastTargets(const QString& configured)
{
    if (!configured.isEmpty())
        return {QHostAddress(configured)};
    QList<QHostAddress> targets{QHostAddress(QHostAddress::Broadcast)};
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::CanBroadcast))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress broadcast = entry.broadcast();
            if (broadcast.protocol() == QAbstractSocket::IPv4Protocol &&
                !targets.contains(broadcast))
                targets << broadcast;
        }
    }
    return targets;
}
