#include "SerialPortPolicy.h"

#include <QFileInfo>
#include <QSerialPortInfo>

namespace {
// A path as the device it reaches, so that a link to a port is that port;
// empty when there is none.
QString DeviceOf(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}
} // namespace

SerialPortPolicy::SerialPortPolicy(QStringList named, Lister system)
    : named_(std::move(named)), system_(std::move(system))
{
}

QStringList SerialPortPolicy::SystemSerialPorts()
{
    QStringList paths;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
        paths << port.systemLocation();
    return paths;
}

bool SerialPortPolicy::Allows(const QString& path) const
{
    const QString device = DeviceOf(path);
    if (device.isEmpty())
        return false;
    for (const QStringList& known : {named_, system_()}) {
        for (const QString& each : known) {
            if (DeviceOf(each) == device)
                return true;
        }
    }
    return false;
}
