/*
 * Works out where a broadcast goes, as IPv4 addresses in host byte order: the one configured
 * address, or else the limited broadcast plus the broadcast address of each interface that is up
 * and broadcast-capable.
 */
#include "BroadcastTargets.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

QList<quint32> BroadcastTargets(const QString& configured)
{
    if (!configured.isEmpty()) {
        in_addr address{};
        // A configured address that is not valid IPv4 yields an empty list, so nothing is sent.
        if (inet_pton(AF_INET, configured.toLatin1().constData(), &address) != 1)
            return {};
        return {ntohl(address.s_addr)};
    }
    QList<quint32> targets{INADDR_BROADCAST};
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return targets;
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
        if (!(entry->ifa_flags & IFF_UP) || !(entry->ifa_flags & IFF_BROADCAST) ||
            !entry->ifa_broadaddr || entry->ifa_broadaddr->sa_family != AF_INET)
            continue;
        const quint32 broadcast =
            ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_broadaddr)->sin_addr.s_addr);
        if (!targets.contains(broadcast))
            targets << broadcast;
    }
    freeifaddrs(interfaces);
    return targets;
}
