/*
 * Backs each timer id with one single-shot precise QTimer. It is made on the first start, reused
 * for every restart, and deleted only by ForgetTimer.
 */
#include "QtTimerHost.h"

void QtTimerHost::StartTimer(int id, int ms)
{
    auto& timer = timers_[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        // Connected once, when the QTimer is made, so restarting never adds a second connection
        // that would fire twice.
        QObject::connect(timer.get(), &QTimer::timeout, [this, id] { Fire(id); });
    }
    timer->start(ms);
}

void QtTimerHost::StopTimer(int id)
{
    if (auto found = timers_.find(id); found != timers_.end())
        found->second->stop();
}

void QtTimerHost::ForgetTimer(int id)
{
    auto found = timers_.find(id);
    if (found == timers_.end())
        return;
    found->second->stop();
    // The timer may be forgotten from its own timeout: it goes once that
    // has returned.
    found->second.release()->deleteLater();
    timers_.erase(found);
}

bool QtTimerHost::IsTimerRunning(int id) const
{
    auto found = timers_.find(id);
    return found != timers_.end() && found->second->isActive();
}
