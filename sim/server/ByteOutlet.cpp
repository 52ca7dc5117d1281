/*
 * Holds timed writes in due order on its own clock and releases them from a single-shot timer
 * through the subclass's WriteNow, dropping delayed bytes past a fixed bound.
 */
#include "ByteOutlet.h"

#include "ByteView.h"

#include <QTextStream>

ByteOutlet::ByteOutlet(QObject* parent) : QObject(parent)
{
    clock_.start();
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &ByteOutlet::Flush);
}

void ByteOutlet::Queue(const std::vector<TimedWrite>& writes)
{
    for (const TimedWrite& write : writes) {
        const QByteArray bytes = AsByteView(write.bytes).toByteArray();
        const qint64 now = clock_.elapsed();
        // A write may skip the queue only when nothing is waiting; otherwise even an undelayed one
        // waits behind the earlier bytes.
        if (queue_.empty() && write.delayMs == 0) {
            lastDue_ = now;
            WriteNow(bytes);
            continue;
        }
        if (heldBytes_ + bytes.size() > kMaxHeldBytes) {
            QTextStream(stderr) << "matrix-sim: " << Name() << ": too many delayed replies, "
                                << bytes.size() << " bytes lost\n";
            continue;
        }
        // Delays add up from the last due time: two 100 ms writes queued at once fall due at 100
        // and 200 ms.
        lastDue_ = std::max(lastDue_, now) + write.delayMs;
        heldBytes_ += bytes.size();
        queue_.push_back({lastDue_, bytes});
    }
    Flush();
}

void ByteOutlet::Flush()
{
    const qint64 now = clock_.elapsed();
    while (!queue_.empty() && queue_.front().due <= now) {
        const QByteArray bytes = std::move(queue_.front().bytes);
        heldBytes_ -= bytes.size();
        queue_.pop_front();
        WriteNow(bytes);
    }
    // The timer is rearmed for the front entry's remaining time only; Flush sets it again for the
    // next one.
    if (!queue_.empty())
        timer_.start(static_cast<int>(queue_.front().due - now));
}
