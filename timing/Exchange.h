#pragma once

#include "CommandFrame.h"
#include "TimerHost.h"

#include <functional>
#include <vector>

// When an exchange sends and how long it waits: one send per wait (the first
// send, then a resend after each wait but the last), and the time-out when the
// last wait has run out. An optional delay goes before the first send.
struct ExchangePlan {
    std::vector<int> waits;
    int delayMs = 0;
};

// One command with its resends and its final time-out. The engine's reply
// handling calls Finish(); a standby calls Cancel(), a lost link
// TimeOutNow(). An exchange that survives a standby says so when it is made.
class Exchange {
public:
    using Hook = std::function<void()>;
    // Which reply answers the request: its command and what it is about.
    using Matcher = std::function<bool(const CommandFrame& reply)>;

    explicit Exchange(TimerHost& host, Timer::Standby standby = Timer::Standby::Stops);

    enum class Event { Resend, TimeOut };

    // Runs before every resend (not before the first send).
    void OnResend(Hook hook) { onResend_ = std::move(hook); }
    void OnTimeOut(Hook hook) { onTimeOut_ = std::move(hook); }
    // Told of every resend and time-out before the hooks run, for the trace.
    void Observe(std::function<void(Event)> observer) { observer_ = std::move(observer); }

    // Starts over with `plan`, dropping any send still pending. An empty
    // `send` only waits. `answers` tells the reply that finishes it.
    void Start(ExchangePlan plan, Hook send, Matcher answers = {});
    // Whether `reply` answers this exchange now: it is under way and the
    // reply is the one it waits for. A reply to one finished or given up
    // answers nothing.
    bool Takes(const CommandFrame& reply) const
    {
        return IsActive() && answers_ && answers_(reply);
    }
    void Finish() { Stop(); }
    void Cancel() { Stop(); }
    // The link is gone, so no answer can come: the time-out runs now.
    void TimeOutNow();
    bool IsActive() const { return timer_.IsRunning(); }

private:
    void Stop();
    void Step();
    void TimeOut();
    void SendAndWait();

    Timer timer_;
    ExchangePlan plan_;
    Hook send_;
    Matcher answers_;
    Hook onResend_;
    Hook onTimeOut_;
    std::function<void(Event)> observer_;
    std::size_t sends_ = 0;
};
