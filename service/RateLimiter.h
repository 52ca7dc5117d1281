#pragma once

#include <QHash>
#include <QString>

// Requests a second each client address may make, with a burst of twice as
// many: a client over it is refused until its allowance has grown back.
class RateLimiter {
public:
    // 0 lets every request through.
    explicit RateLimiter(int perSecond) : perSecond_(perSecond) {}

    bool Allow(const QString& client, qint64 nowMs);
    // Takes `requests` more from the client's allowance, below nothing if
    // need be: it then waits longer before it is let through again.
    void Charge(const QString& client, qint64 nowMs, double requests);

private:
    struct Allowance {
        double requests = 0;
        qint64 atMs = 0;
    };
    // Clients whose allowance has grown full again are forgotten, so that
    // many addresses cannot fill the memory.
    void ForgetIdle(qint64 nowMs);

    // The client's allowance grown to `nowMs`.
    Allowance& Grown(const QString& client, qint64 nowMs);
    double Burst() const { return 2.0 * perSecond_; }

    int perSecond_;
    QHash<QString, Allowance> clients_;
};
