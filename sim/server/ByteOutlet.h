#pragma once

#include "ReplyShaper.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <deque>

// A byte stream to the controller (TCP client or pseudo-terminal) that keeps
// timed writes in order. Delayed writes are held up to a bound; past it they
// are lost, as the replies of a matrix that is flooded would be.
class ByteOutlet : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxHeldBytes = 1024 * 1024;

    explicit ByteOutlet(QObject* parent = nullptr);

    void Queue(const std::vector<TimedWrite>& writes);
    virtual QString Name() const = 0;
    virtual bool IsOpen() const = 0;

protected:
    virtual void WriteNow(const QByteArray& bytes) = 0;

private:
    void Flush();

    struct Pending {
        qint64 due;
        QByteArray bytes;
    };
    std::deque<Pending> queue_;
    QElapsedTimer clock_;
    QTimer timer_;
    qint64 lastDue_ = 0;
    qsizetype heldBytes_ = 0;
};
