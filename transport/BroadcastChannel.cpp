/*
 * Sends one UDP payload to each target address and reports every answer as one received signal per
 * datagram. Each Send starts over: Close drops the old sockets, then a sender on a system-chosen
 * port and a listener bound to port_ with SO_REUSEADDR are opened. Both get read notifiers that
 * call Drain. Close bumps generation_, so a Drain loop stops once a received handler has closed
 * its socket.
 */
#include "BroadcastChannel.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

BroadcastChannel::BroadcastChannel(quint16 port, QObject* parent) : QObject(parent), port_(port) {}

// Returns a non-blocking, close-on-exec datagram socket bound to every local address, with
// broadcast allowed; port 0 lets the system choose. Any failure closes the socket and returns -1.
int BroadcastChannel::Open(quint16 port, bool shared)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    any.sin_port = htons(port);
    if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
        (shared && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        ::close(fd);
        return -1;
    }
    auto* notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, fd] { Drain(fd); });
    // Kept so that Close can disable and delete every notifier.
    notifiers_ << notifier;
    return fd;
}

bool BroadcastChannel::Send(const QByteArray& payload, const QList<quint32>& targets)
{
    Close();
    sender_ = Open(0, false);
    // The listener can share port_ with other sockets; the sender's own port takes answers sent
    // back to it.
    listener_ = Open(port_, true);
    if (sender_ < 0 || listener_ < 0)
        return false;
    for (const quint32 target : targets) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        // Targets are host-order addresses, converted here to network order.
        to.sin_addr.s_addr = htonl(target);
        to.sin_port = htons(port_);
        // A network that refuses the datagram is one of several tried.
        (void)::sendto(sender_, payload.constData(), std::size_t(payload.size()), 0,
                       reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    return true;
}

void BroadcastChannel::Close()
{
    ++generation_;
    // A notifier may be the one whose signal is running: it goes later.
    for (QSocketNotifier* notifier : std::as_const(notifiers_)) {
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
    notifiers_.clear();
    for (int* fd : {&sender_, &listener_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void BroadcastChannel::Drain(int fd)
{
    // One datagram is one message: answers that arrive together stay apart.
    QByteArray datagram(65536, Qt::Uninitialized);
    // Reads until recv fails, which on this non-blocking socket includes having no datagram left,
    // or until Close changes the generation during an emit; EINTR is retried.
    for (const quint64 generation = generation_; generation == generation_;) {
        const ssize_t got = ::recv(fd, datagram.data(), std::size_t(datagram.size()), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return;
        // Whoever hears it may send anew, which closes this socket.
        emit received(datagram.left(got));
    }
}
