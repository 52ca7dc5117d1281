/*
 * Turns test time into explicit steps. Each host the clock makes passes its start, stop and query
 * calls to one shared list of pending timers. Advance fires them in due order and ties by start
 * order. Either side may be destroyed first: a dying host cancels its entries and unregisters, and
 * a dying clock clears each host's pointer so its calls do nothing.
 */
#include "VirtualClock.h"

#include <algorithm>

class VirtualTimerHost : public TimerHost {
public:
    explicit VirtualTimerHost(VirtualClock* clock) : clock_(clock) {}
    ~VirtualTimerHost() override
    {
        if (clock_)
            clock_->Detach(this);
    }

    void StartTimer(int id, int ms) override
    {
        if (clock_)
            clock_->Schedule(this, id, ms);
    }
    void StopTimer(int id) override
    {
        if (clock_)
            clock_->Cancel(this, id);
    }
    bool IsTimerRunning(int id) const override { return clock_ && clock_->IsScheduled(this, id); }

    void FireFromClock(int id) { Fire(id); }
    void ForgetClock() { clock_ = nullptr; }

private:
    VirtualClock* clock_;
};

VirtualClock::~VirtualClock()
{
    for (VirtualTimerHost* host : hosts_)
        host->ForgetClock();
}

std::unique_ptr<TimerHost> VirtualClock::CreateTimerHost()
{
    auto host = std::make_unique<VirtualTimerHost>(this);
    hosts_.push_back(host.get());
    return host;
}

void VirtualClock::Advance(std::int64_t ms)
{
    // With now_ 0, timers due at 10 and 30, and Advance(20): the first fires at now_ 10. If its
    // handler starts a 5 ms timer, that one is due at 15 and fires in this same loop. The timer at
    // 30 is past 20, so the loop stops and now_ becomes 20.
    const std::int64_t target = now_ + ms;
    for (;;) {
        auto next = std::min_element(pending_.begin(), pending_.end(),
                                     [](const Pending& a, const Pending& b) {
                                         return a.due != b.due ? a.due < b.due : a.order < b.order;
                                     });
        if (next == pending_.end() || next->due > target)
            break;
        // Copied and erased before firing, because the handler may schedule or cancel and so
        // change pending_.
        const Pending due = *next;
        pending_.erase(next);
        now_ = due.due;
        due.host->FireFromClock(due.id);
    }
    now_ = target;
}

void VirtualClock::Schedule(VirtualTimerHost* host, int id, int ms)
{
    Cancel(host, id);
    // Rescheduling first drops the old entry, so a restart replaces it. A negative period counts
    // as due now, and the order number keeps same-time timers in start order.
    pending_.push_back({host, id, now_ + std::max(ms, 0), nextOrder_++});
}

void VirtualClock::Cancel(const VirtualTimerHost* host, int id)
{
    std::erase_if(pending_, [&](const Pending& p) { return p.host == host && p.id == id; });
}

void VirtualClock::CancelAll(const VirtualTimerHost* host)
{
    std::erase_if(pending_, [&](const Pending& p) { return p.host == host; });
}

bool VirtualClock::IsScheduled(const VirtualTimerHost* host, int id) const
{
    return std::any_of(pending_.begin(), pending_.end(),
                       [&](const Pending& p) { return p.host == host && p.id == id; });
}

void VirtualClock::Detach(VirtualTimerHost* host)
{
    CancelAll(host);
    std::erase(hosts_, host);
}
