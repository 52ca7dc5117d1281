/*
 * Keeps one matrix link open and says whether it is up. Open picks the target's transport and
 * either opens the serial port at once or starts a TCP connect, and every result, whether from
 * Open or from the Link's signals, goes through Note. Note keeps the reason of a failure, arms the
 * retry timer that calls Open again, and emits upChanged only when the state differs from the one
 * last reported.
 */
#include "ServiceLink.h"

ServiceLink::ServiceLink(Link& link, TimerHostFactory& timers, ServiceTarget target,
                         QObject* parent)
    : QObject(parent), link_(link), target_(std::move(target)), timers_(timers.CreateTimerHost()),
      retry_(
          *timers_, [this] { Open(); }, Timer::Standby::Survives)
{
    connect(&link_, &Link::tcpConnectFinished, this, [this](bool connected) {
        Note(connected,
             connected ? QString() : QStringLiteral("cannot connect to %1").arg(target_.Text()));
    });
    connect(&link_, &Link::tcpClosed, this, [this] {
        Note(false, QStringLiteral("the connection to %1 closed").arg(target_.Text()));
    });
    connect(&link_, &Link::linkLost, this,
            [this](Transport, const QString& reason) { Note(false, reason); });
    connect(&link_, &Link::serialLost, this,
            [this](const QString& reason) { Note(false, reason); });
}

void ServiceLink::Open()
{
    link_.SelectTransport(target_.transport);
    if (target_.transport == Transport::Serial) {
        // A serial open is known at once, so its result is noted here rather than awaited from a
        // signal.
        const bool opened = link_.ConnectSerial(target_.where);
        const QString problem = link_.SerialOpenProblem();
        Note(opened,
             opened ? QString()
                    : QStringLiteral("cannot open the serial port %1%2")
                          .arg(target_.where,
                               problem.isEmpty() ? QString() : QStringLiteral(": ") + problem));
        return;
    }
    // The service means to be connected, as an operator who pressed Connect.
    link_.SetTcpLinkOpen(true);
    // A connect already under way is not started twice; its tcpConnectFinished brings the result.
    if (!link_.TcpConnecting())
        link_.ConnectTcp(target_.where);
}

QString ServiceLink::DownReason() const
{
    return QStringLiteral("no link to %1: %2; it is tried again every %3 s")
        .arg(target_.Text(), reason_.isEmpty() ? QStringLiteral("not connected") : reason_)
        .arg(kRetryMs / 1000);
}

void ServiceLink::Note(bool up, const QString& reason)
{
    if (!up) {
        reason_ = reason;
        // Every down report restarts the retry, a repeated one too, so Open runs again kRetryMs
        // (2000 ms) after the latest failure.
        retry_.Start(kRetryMs);
    }
    // reported_ makes the first call emit even when it says down, though up_ already starts false.
    if (up == up_ && reported_)
        return;
    up_ = up;
    reported_ = true;
    emit upChanged(up, reason);
}
