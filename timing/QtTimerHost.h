/*
 * Runs TimerHost's numbered timers on Qt's event loop.
 */
#pragma once

#include "TimerHost.h"

#include <QTimer>

#include <map>

// Real-time timers on the Qt event loop.
class QtTimerHost : public TimerHost {
protected:
    void StartTimer(int id, int ms) override;
    void StopTimer(int id) override;
    bool IsTimerRunning(int id) const override;
    void ForgetTimer(int id) override;

private:
    // Keyed by the TimerHost id; an entry exists from its first StartTimer until ForgetTimer.
    std::map<int, std::unique_ptr<QTimer>> timers_;
};

class QtTimerFactory : public TimerHostFactory {
public:
    std::unique_ptr<TimerHost> CreateTimerHost() override
    {
        return std::make_unique<QtTimerHost>();
    }
};
