#include "LinePacer.h"

LinePacer::LinePacer(int baud, Sink sink, QObject* parent)
    : QObject(parent), byteNs_(11'000'000'000LL / baud), sink_(std::move(sink))
{
    clock_.start();
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &LinePacer::Release);
}

qsizetype LinePacer::Push(const QByteArray& bytes)
{
    if (pending_.isEmpty())
        firstDueNs_ = std::max(firstDueNs_, clock_.nsecsElapsed() + byteNs_);
    const qsizetype taken = std::min(bytes.size(), kCapacity - pending_.size());
    pending_.append(bytes.constData(), taken);
    Release();
    return bytes.size() - taken;
}

void LinePacer::Release()
{
    const qint64 now = clock_.nsecsElapsed();
    if (!pending_.isEmpty() && now >= firstDueNs_) {
        const qsizetype due = std::min(pending_.size(), (now - firstDueNs_) / byteNs_ + 1);
        const QByteArray ready = pending_.left(due);
        pending_.remove(0, due);
        firstDueNs_ += due * byteNs_;
        sink_(ready);
    }
    if (pending_.isEmpty())
        return;
    // Timers have millisecond steps; the last fraction is waited out with
    // zero-length timers so that bytes are not held back a whole step.
    timer_.start(static_cast<int>((firstDueNs_ - now) / 1'000'000));
}
