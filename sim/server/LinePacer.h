#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

// Lets bytes through no faster than a serial line carries them: each byte
// takes 11 bit times (start, 8 data, 2 stop) at the given baud rate. Like a
// UART's buffer it holds a bounded number of bytes; what comes on top of a
// full buffer is lost.
class LinePacer : public QObject {
    Q_OBJECT
public:
    using Sink = std::function<void(const QByteArray&)>;
    static constexpr qsizetype kCapacity = 64 * 1024;

    LinePacer(int baud, Sink sink, QObject* parent = nullptr);

    // Returns how many of `bytes` were lost to a full buffer.
    qsizetype Push(const QByteArray& bytes);

private:
    void Release();

    qint64 byteNs_;
    Sink sink_;
    QElapsedTimer clock_;
    QTimer timer_;
    // Bytes on their way; the first is due at firstDueNs_, each next one
    // byteNs_ later.
    QByteArray pending_;
    qint64 firstDueNs_ = 0;
};
