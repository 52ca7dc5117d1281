#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT, taken from the event loop rather than by a handler:
// the service finishes what it is doing and exits on its own terms.
class StopSignals : public QObject {
    Q_OBJECT
public:
    // Before any thread starts: blocked signals are read by this object only.
    static void Block();

    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

signals:
    void stopAsked(int signal);

private:
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};
