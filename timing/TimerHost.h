#pragma once

#include <functional>
#include <map>
#include <memory>

class Timer;

// One owner's one-shot timers. The backend (real time or a virtual clock)
// runs numbered timers; code outside the backends only ever holds Timer
// handles.
class TimerHost {
public:
    TimerHost() = default;
    TimerHost(const TimerHost&) = delete;
    TimerHost& operator=(const TimerHost&) = delete;
    virtual ~TimerHost();

    // The matrix went to standby: every timer of this host stops, except
    // those made to survive it.
    void StopForStandby();

protected:
    virtual void StartTimer(int id, int ms) = 0;
    virtual void StopTimer(int id) = 0;
    virtual bool IsTimerRunning(int id) const = 0;
    // Timer `id` is gone for good: what the backend holds for it goes too.
    // Hosts live as long as their owner (a window, a service), and short-lived
    // timers (one a request) must not pile up in them.
    virtual void ForgetTimer(int id) { StopTimer(id); }

    // Called by the backend when timer `id` has run out (already stopped).
    void Fire(int id);

private:
    friend class Timer;

    int Attach(Timer* timer);
    void Detach(int id);

    std::map<int, Timer*> timers_;
    int nextId_ = 1;
};

// A one-shot timer on a host. A timer has stopped before its callback runs,
// so the callback may start it again; destroying the handle stops it.
class Timer {
public:
    enum class Standby { Stops, Survives };

    Timer(TimerHost& host, std::function<void()> onTimeout, Standby standby = Standby::Stops);
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer();

    // Starts the timer, or restarts it with the new period when it is running.
    void Start(int ms);
    void Stop();
    bool IsRunning() const;
    bool SurvivesStandby() const { return standby_ == Standby::Survives; }

private:
    friend class TimerHost;

    TimerHost* host_;
    int id_;
    std::function<void()> onTimeout_;
    Standby standby_;
};

// Makes the timer hosts; the programs use real time, tests a
// VirtualClock.
class TimerHostFactory {
public:
    virtual ~TimerHostFactory() = default;
    virtual std::unique_ptr<TimerHost> CreateTimerHost() = 0;
};
