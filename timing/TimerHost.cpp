/*
 * Keeps the map from id to Timer handle. A Timer registers in its constructor and detaches in its
 * destructor. A host that dies first clears host_ in each live handle, so those handles' calls do
 * nothing.
 */
#include "TimerHost.h"

TimerHost::~TimerHost()
{
    for (auto& [id, timer] : timers_)
        timer->host_ = nullptr;
}

void TimerHost::StopForStandby()
{
    for (auto& [id, timer] : timers_) {
        if (!timer->SurvivesStandby())
            StopTimer(id);
    }
}

void TimerHost::Fire(int id)
{
    // An id that has been detached, or a timer without a callback, fires nothing.
    if (auto found = timers_.find(id); found != timers_.end() && found->second->onTimeout_)
        found->second->onTimeout_();
}

int TimerHost::Attach(Timer* timer)
{
    // Ids count up from 1 and are never reused, so a stale id cannot reach a newer timer.
    const int id = nextId_++;
    timers_[id] = timer;
    return id;
}

void TimerHost::Detach(int id)
{
    ForgetTimer(id);
    timers_.erase(id);
}

Timer::Timer(TimerHost& host, std::function<void()> onTimeout, Standby standby)
    : host_(&host), id_(host.Attach(this)), onTimeout_(std::move(onTimeout)), standby_(standby)
{
}

Timer::~Timer()
{
    if (host_)
        host_->Detach(id_);
}

void Timer::Start(int ms)
{
    if (host_)
        host_->StartTimer(id_, ms);
}

void Timer::Stop()
{
    if (host_)
        host_->StopTimer(id_);
}

bool Timer::IsRunning() const
{
    return host_ && host_->IsTimerRunning(id_);
}
