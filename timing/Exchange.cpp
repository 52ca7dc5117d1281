/*
 * Runs one command exchange on a single timer. Start stores the plan and sends at once, or arms
 * the timer for the delay first. Each time the timer runs out it goes to Step, which resends while
 * waits remain and times out after the last one. The exchange counts as active exactly while the
 * timer runs, so Finish and Cancel only stop it.
 */
#include "Exchange.h"

Exchange::Exchange(TimerHost& host, Timer::Standby standby)
    : timer_(
          host, [this] { Step(); }, standby)
{
}

void Exchange::Start(ExchangePlan plan, Hook send, Matcher answers)
{
    plan_ = std::move(plan);
    send_ = std::move(send);
    answers_ = std::move(answers);
    sends_ = 0;
    if (plan_.delayMs > 0)
        timer_.Start(plan_.delayMs);
    else
        SendAndWait();
}

void Exchange::Stop()
{
    timer_.Stop();
}

void Exchange::TimeOutNow()
{
    if (!IsActive())
        return;
    Stop();
    TimeOut();
}

void Exchange::TimeOut()
{
    if (observer_)
        observer_(Event::TimeOut);
    if (onTimeOut_)
        onTimeOut_();
}

void Exchange::Step()
{
    // With waits {100, 200}: the first send arms 100 and sets sends_ to 1, Step resends with 200
    // and sets it to 2, and the next Step times out. With empty waits the timer never runs, so the
    // exchange is never active.
    if (sends_ >= plan_.waits.size()) {
        TimeOut();
        return;
    }
    if (sends_ > 0) {
        if (observer_)
            observer_(Event::Resend);
        if (onResend_)
            onResend_();
    }
    SendAndWait();
}

void Exchange::SendAndWait()
{
    if (plan_.waits.empty()) {
        if (send_)
            send_();
        return;
    }
    // The wait starts before the send, so a reply that arrives while sending
    // finishes this exchange instead of an older one.
    timer_.Start(plan_.waits[sends_]);
    ++sends_;
    if (send_)
        send_();
}
