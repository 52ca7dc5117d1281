/*
 * Keeps a token bucket per client. Grown refills an allowance at perSecond_ a second up to
 * Burst(). Allow spends one request, and Charge spends any amount, even below zero.
 */
#include "RateLimiter.h"

#include <algorithm>

namespace {
constexpr qsizetype kForgetAbove = 1024;
}

RateLimiter::Allowance& RateLimiter::Grown(const QString& client, qint64 nowMs)
{
    if (clients_.size() > kForgetAbove)
        ForgetIdle(nowMs);
    auto it = clients_.find(client);
    if (it == clients_.end())
        it = clients_.insert(client, Allowance{Burst(), nowMs});
    Allowance& allowance = it.value();
    // With perSecond_ 5 the cap is 10; a client at 0 that waits 300 ms has 1.5 and gets one
    // request.
    allowance.requests = std::min(Burst(), allowance.requests + double(nowMs - allowance.atMs) *
                                                                    perSecond_ / 1000.0);
    allowance.atMs = nowMs;
    return allowance;
}

bool RateLimiter::Allow(const QString& client, qint64 nowMs)
{
    if (perSecond_ <= 0)
        return true;
    Allowance& allowance = Grown(client, nowMs);
    if (allowance.requests < 1.0)
        return false;
    allowance.requests -= 1.0;
    return true;
}

void RateLimiter::Charge(const QString& client, qint64 nowMs, double requests)
{
    if (perSecond_ > 0)
        Grown(client, nowMs).requests -= requests;
}

void RateLimiter::ForgetIdle(qint64 nowMs)
{
    for (auto it = clients_.begin(); it != clients_.end();) {
        const double grown = it->requests + double(nowMs - it->atMs) * perSecond_ / 1000.0;
        // Only clients that would be full now are dropped; one that comes back starts at Burst(),
        // the same value.
        it = grown >= Burst() ? clients_.erase(it) : std::next(it);
    }
}
