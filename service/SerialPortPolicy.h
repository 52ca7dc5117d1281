#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The serial ports a client may add a matrix on: those the system lists,
// and those the operator named when starting the service. Any other path,
// a pseudo-terminal of another program's or /dev/zero, is no matrix's.
class SerialPortPolicy {
public:
    // The ports the system lists, by path.
    using Lister = std::function<QStringList()>;

    explicit SerialPortPolicy(QStringList named, Lister system = SystemSerialPorts);

    bool Allows(const QString& path) const;

    static QStringList SystemSerialPorts();

private:
    QStringList named_;
    Lister system_;
};
