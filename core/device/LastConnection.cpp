/*
 * Keeps the last connection in an INI file through QSettings: Load returns the defaults on an
 * empty path or a file QSettings cannot read, and keeps only dotted IPv4 addresses; Save writes
 * the mode, port, matrix and found list back under the same keys.
 */
#include "LastConnection.h"

#include "Link.h"

#include <QSettings>

LastConnection LastConnection::Load(const QString& path)
{
    LastConnection last;
    if (path.isEmpty())
        return last;
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError)
        return last;
    // Any mode other than "tcp", a missing one included, reads as serial.
    last.tcp = file.value(QStringLiteral("connection/mode")).toString() == QStringLiteral("tcp");
    last.port = file.value(QStringLiteral("connection/port")).toString();
    last.matrixIp = file.value(QStringLiteral("connection/matrix")).toString();
    // Only well-formed addresses are offered again.
    for (const QString& ip : file.value(QStringLiteral("search/found")).toStringList()) {
        if (IsDottedIpv4(ip))
            last.searchList << ip;
    }
    // An empty matrix address stays empty; a malformed one is cleared rather than offered.
    if (!last.matrixIp.isEmpty() && !IsDottedIpv4(last.matrixIp))
        last.matrixIp.clear();
    return last;
}

void LastConnection::Save(const QString& path) const
{
    if (path.isEmpty())
        return;
    QSettings file(path, QSettings::IniFormat);
    file.setValue(QStringLiteral("connection/mode"),
                  tcp ? QStringLiteral("tcp") : QStringLiteral("serial"));
    file.setValue(QStringLiteral("connection/port"), port);
    file.setValue(QStringLiteral("connection/matrix"), matrixIp);
    file.setValue(QStringLiteral("search/found"), searchList);
}
