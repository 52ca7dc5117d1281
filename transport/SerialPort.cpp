/*
 * Wraps a QSerialPort for the matrix: Open sets the line and explains a failure in openProblem_,
 * StartMonitor begins forwarding bytes through received(), and a resource, read or write error
 * closes the port and emits lost() once. Bytes that arrive before StartMonitor stay in the port's
 * buffer until then.
 */
#include "SerialPort.h"

#include <QFile>

#include <cerrno>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

SerialPort::SerialPort(QObject* parent) : QObject(parent)
{
    connect(&port_, &QSerialPort::readyRead, this, [this] {
        // While not monitoring, readyRead leaves the bytes in the port's buffer; StartMonitor
        // hands them on.
        if (monitoring_)
            emit received(port_.readAll());
    });
    connect(&port_, &QSerialPort::errorOccurred, this, &SerialPort::OnError);
}

bool SerialPort::Open(const QString& name, const LineSettings& settings)
{
    // An earlier open is closed and monitoring stops, so each Open starts from a closed,
    // unmonitored port.
    RequestStop();
    port_.setPortName(name);
    openProblem_.clear();
    if (!port_.open(QIODevice::ReadWrite)) {
        ExplainOpenFailure(name);
        return false;
    }
    // A setting the driver refuses leaves the port usable with its current
    // line, as with adapters that fix their own framing.
    port_.setBaudRate(settings.baud);
    port_.setParity(settings.parity == 'E'   ? QSerialPort::EvenParity
                    : settings.parity == 'O' ? QSerialPort::OddParity
                                             : QSerialPort::NoParity);
    port_.setDataBits(static_cast<QSerialPort::DataBits>(settings.dataBits));
    port_.setStopBits(settings.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    // Clears whatever error a refused setting left, so error() no longer reports it.
    port_.clearError();
    return true;
}

void SerialPort::StartMonitor()
{
    monitoring_ = true;
    if (port_.bytesAvailable() > 0)
        emit received(port_.readAll());
}

void SerialPort::RequestStop()
{
    monitoring_ = false;
    if (port_.isOpen())
        port_.close();
}

QString SerialPort::Write(QByteArrayView bytes)
{
    // A write on a closed port, or one the port fully accepted, returns empty; a short or failed
    // write returns the port's error text.
    if (!port_.isOpen() || port_.write(bytes.data(), bytes.size()) == bytes.size())
        return {};
    return port_.errorString();
}

void SerialPort::ExplainOpenFailure(const QString& name)
{
    // Bare names like "ttyUSB0" are shown as "/dev/ttyUSB0"; paths stay as given.
    const QString path = name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
    if (port_.error() == QSerialPort::DeviceNotFoundError) {
        openProblem_ = QStringLiteral("%1 does not exist; is the adapter plugged in?").arg(path);
        return;
    }
    if (port_.error() != QSerialPort::PermissionError) {
        openProblem_ = QStringLiteral("%1: %2").arg(path, port_.errorString());
        return;
    }
    const QByteArray file = QFile::encodeName(path);
    struct stat device {};
    // Access denied while stat still succeeds is taken to mean the user lacks the device's group;
    // any other permission error is taken as another program holding the port.
    if (::access(file.constData(), R_OK | W_OK) != 0 && errno == EACCES &&
        ::stat(file.constData(), &device) == 0) {
        const group* owner = ::getgrgid(device.st_gid);
        // A group id without a name is shown as its number.
        const QString groupName =
            owner ? QString::fromLocal8Bit(owner->gr_name) : QString::number(device.st_gid);
        openProblem_ = QStringLiteral("%1 belongs to the group %2, which you are not in. Join it "
                                      "(sudo usermod -aG %2 $USER), then log out and in again.")
                           .arg(path, groupName);
        return;
    }
    openProblem_ = QStringLiteral("%1 is in use by another program.").arg(path);
}

void SerialPort::OnError(QSerialPort::SerialPortError error)
{
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError &&
        error != QSerialPort::WriteError)
        return;
    // An error on a port that is already closed, for example after RequestStop, is not reported
    // again.
    if (!port_.isOpen())
        return;
    const QString reason = port_.errorString();
    // The port stays "open" after its device went away; close it here so
    // that the failure is reported once.
    RequestStop();
    emit lost(reason);
}
