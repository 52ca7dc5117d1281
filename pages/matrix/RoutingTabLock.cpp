/*
 * Turns the engine's per-output reports and operation ends into changed(bool) for the main
 * window's tab lock, and keeps the flag that holds the page while a time-out message shows.
 */
#include "RoutingTabLock.h"

#include "CrosspointPanel.h"

RoutingTabLock::RoutingTabLock(RoutingEngine& engine, Notices& notices, QObject* parent)
    : QObject(parent), engine_(engine), notices_(notices)
{
    connect(&engine_, &RoutingEngine::inputReported, this,
            [this](int output) { OnInputReported(output); });
    connect(&engine_, &LinkEngine::operationEnded, this, &RoutingTabLock::OnEnded);
}

void RoutingTabLock::OnInputReported(int output)
{
    const bool reading = engine_.Busy() && engine_.LastWork() == RoutingWork::Read;
    // Only during a busy TCP read, and not for the panel's last output: with four outputs, reports
    // of outputs 1..3 lock.
    if (reading && engine_.State().IsTcp() && output < kShownPorts &&
        output < engine_.Size().outputs)
        emit changed(true);
}

void RoutingTabLock::OnEnded(const Outcome& outcome)
{
    if (outcome.kind == OutcomeKind::TimedOut) {
        // Holds until the notice that closes next, which is meant to be the engine's time-out
        // message.
        timeOutShown_ = true;
        // The engine shows its time-out message next; the hold ends with it.
        notices_.AfterNextClose([this] {
            timeOutShown_ = false;
            emit changed(false);
        });
        return;
    }
    if (outcome.kind != OutcomeKind::Done)
        return;
    const RoutingWork work = engine_.LastWork();
    // A switch that ended in Done frees the tabs; a read frees them only when it went past output
    // 4.
    if (work == RoutingWork::Switch ||
        (work == RoutingWork::Read && engine_.Size().outputs > kShownPorts))
        emit changed(false);
}
