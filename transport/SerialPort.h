#pragma once

#include "LinkState.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>

// The one serial port to the matrix. Writes leave in the order written and
// never discard received bytes. A port that fails (unplugged adapter, read or
// write error) is closed and reported once through lost().
class SerialPort : public QObject {
    Q_OBJECT
public:
    explicit SerialPort(QObject* parent = nullptr);

    // Opens `name` (a system port name or a path) with the line settings.
    bool Open(const QString& name, const LineSettings& settings);
    // Starts delivering received bytes through received().
    void StartMonitor();
    bool IsOpen() const { return port_.isOpen(); }
    // Gives the port up.
    void RequestStop();
    // Why the open port did not take every byte; empty when it did.
    QString Write(QByteArrayView bytes);

    QString Name() const { return port_.portName(); }
    // Why the last Open failed, with what to do about it, where that is known:
    // a device the user may not open, or one another program holds.
    QString OpenProblem() const { return openProblem_; }

signals:
    void received(const QByteArray& bytes);
    void lost(const QString& reason);

private:
    void OnError(QSerialPort::SerialPortError error);

    void ExplainOpenFailure(const QString& name);

    QSerialPort port_;
    QString openProblem_;
    bool monitoring_ = false;
};
