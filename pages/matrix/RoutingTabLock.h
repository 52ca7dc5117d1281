#pragma once

#include "RoutingEngine.h"

#include <QObject>

// The main window's tab lock as the Matrix page sets it, from what the
// routing engine says of its work: a switch that ends frees the tabs; a
// time-out holds the page until its message has closed, then frees them; a
// routing read over TCP locks them after each of the panel's first outputs
// but the last, and a read past the panel's outputs frees them at its end.
class RoutingTabLock : public QObject {
    Q_OBJECT
public:
    RoutingTabLock(RoutingEngine& engine, Notices& notices, QObject* parent);

    // The time-out message of the last switch or read shows: presses and
    // tab changes wait for it, as for the work itself.
    bool Holds() const { return timeOutShown_; }

signals:
    void changed(bool locked);

private:
    void OnInputReported(int output);
    void OnEnded(const Outcome& outcome);

    RoutingEngine& engine_;
    Notices& notices_;
    bool timeOutShown_ = false;
};
