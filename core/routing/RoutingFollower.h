#pragma once

#include "Outcome.h"
#include "RoutingAnswer.h"
#include "TimerHost.h"

#include <memory>

class RoutingEngine;

// Routing changed elsewhere (the front panel, the IR remote, another
// program): read again on request, and, while following, every 5 s while
// the routing is watched and the link idle. A read never starts while a
// switch or another read is under way, a notice is up or the link is down.
// A polled read the matrix does not answer pauses following until the
// routing is watched again, read on request or following turned on again:
// a matrix gone quiet is told once, not every turn.
class RoutingFollower {
public:
    static constexpr int kPollMs = 5000;

    explicit RoutingFollower(RoutingEngine& engine);

    void SetFollowing(bool on);
    bool Following() const { return following_; }
    // Someone looks at the routing now, or no longer does.
    void SetWatched(bool watched);
    // Reads the routing now when nothing else is under way; false when not.
    bool ReadIfIdle();

private:
    // The read started; null when it could not start now.
    std::shared_ptr<RoutingAnswer> Read();
    void Poll();
    void Arm();
    void OnPolled(const Outcome& outcome);

    RoutingEngine& engine_;
    Timer poll_;
    bool following_ = false;
    bool watched_ = false;
    bool paused_ = false;
};
