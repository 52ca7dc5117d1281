/*
 * Turns SIGTERM and SIGINT into the stopAsked signal: Block masks them on the calling thread, and
 * the constructor reads the same set from a signalfd whenever the event loop finds it readable.
 */
#include "StopSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {
sigset_t StopSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}
} // namespace

void StopSignals::Block()
{
    const sigset_t set = StopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

StopSignals::StopSignals(QObject* parent) : QObject(parent)
{
    const sigset_t set = StopSet();
    // With no descriptor no notifier is made, and stopAsked is never emitted.
    fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0)
        return;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        signalfd_siginfo info{};
        // The descriptor does not block, so every queued signal is read and the loop ends at the
        // first short or failed read.
        while (::read(fd_, &info, sizeof info) == ssize_t(sizeof info))
            emit stopAsked(int(info.ssi_signo));
    });
}

StopSignals::~StopSignals()
{
    if (fd_ >= 0)
        ::close(fd_);
}
