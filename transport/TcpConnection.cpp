/*
 * Holds one non-blocking TCP socket to the matrix on kMatrixTcpPort, driven by socket notifiers:
 * Open starts the connect, OnWritable learns its outcome and later drains pending_, OnReadable
 * delivers bytes, and Fail drops the socket and emits down(). generation_ rises on each Drop, so
 * queued reports and handlers that belong to an earlier socket do nothing.
 */
#include "TcpConnection.h"

#include "LinkState.h"

#include <QMetaObject>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

void TcpConnection::Open(const QString& ip)
{
    Drop();
    sockaddr_in matrix{};
    matrix.sin_family = AF_INET;
    matrix.sin_port = htons(kMatrixTcpPort);
    if (inet_pton(AF_INET, ip.toLatin1().constData(), &matrix.sin_addr) != 1) {
        // Reported from the event loop, so the signal never reaches the caller before Open
        // returns.
        ReportLater(&TcpConnection::down);
        return;
    }
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        ReportLater(&TcpConnection::down);
        return;
    }
    // A connect that completes at once is still reported later, just as one that has to wait is.
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&matrix), sizeof matrix) == 0) {
        connected_ = true;
        Watch(true, false);
        ReportLater(&TcpConnection::connected);
        return;
    }
    // Any error but EINPROGRESS fails at once, emitting down() before Open returns.
    if (errno != EINPROGRESS) {
        Fail();
        return;
    }
    // Writable once the connect has an outcome.
    Watch(false, true);
}

void TcpConnection::Drop()
{
    ++generation_;
    // A notifier may be the one whose signal is running: it goes later.
    for (QSocketNotifier** notifier : {&reader_, &writer_}) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            (*notifier)->deleteLater();
            *notifier = nullptr;
        }
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    connected_ = false;
    pending_.clear();
}

QString TcpConnection::Write(QByteArrayView bytes)
{
    // Without a socket, or before the connect completes, bytes are discarded and no problem is
    // returned.
    if (fd_ < 0 || !connected_)
        return {};
    pending_.append(bytes.data(), bytes.size());
    if (Flush())
        return {};
    // errno is still the one from the send that failed in Flush.
    const QString why = QString::fromLocal8Bit(std::strerror(errno));
    // Reported as a lost connection too, as the link expects.
    QMetaObject::invokeMethod(
        this,
        [this, generation = generation_] {
            if (generation == generation_)
                Fail();
        },
        Qt::QueuedConnection);
    return why;
}

void TcpConnection::Watch(bool readable, bool writable)
{
    // Once watched, the writer notifier always exists; it is enabled only while a connect is
    // pending or bytes are waiting.
    if (readable && !reader_) {
        reader_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Read, this);
        connect(reader_, &QSocketNotifier::activated, this, &TcpConnection::OnReadable);
    }
    if (!writer_) {
        writer_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Write, this);
        connect(writer_, &QSocketNotifier::activated, this, &TcpConnection::OnWritable);
    }
    writer_->setEnabled(writable);
}

void TcpConnection::OnWritable()
{
    if (!connected_) {
        int error = 0;
        socklen_t size = sizeof error;
        // Once the socket turns writable, SO_ERROR holds the connect's outcome; non-zero means it
        // was refused or unreachable.
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            Fail();
            return;
        }
        connected_ = true;
        Watch(true, false);
        emit connected();
        return;
    }
    if (!Flush())
        Fail();
}

bool TcpConnection::Flush()
{
    // Sends until the queue is empty or the socket would block; the rest waits for the writer
    // notifier. Example: 10 bytes pending, send takes 6, the next send gives EAGAIN, so 4 stay and
    // the writer is enabled.
    while (!pending_.isEmpty()) {
        const ssize_t sent =
            ::send(fd_, pending_.constData(), std::size_t(pending_.size()), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                return false;
            break;
        }
        pending_.remove(0, sent);
    }
    writer_->setEnabled(!pending_.isEmpty());
    return true;
}

void TcpConnection::OnReadable()
{
    QByteArray bytes;
    bool ended = false;
    for (;;) {
        char buffer[4096];
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got > 0) {
            bytes.append(buffer, got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // recv returning 0 means the peer closed; any error other than would-block ends the
        // connection too.
        ended = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    const quint64 generation = generation_;
    if (!bytes.isEmpty())
        emit received(bytes);
    // Whoever heard the bytes may have dropped or replaced this socket.
    if (ended && generation == generation_)
        Fail();
}

void TcpConnection::Fail()
{
    Drop();
    emit down();
}

void TcpConnection::ReportLater(void (TcpConnection::*signal)())
{
    QMetaObject::invokeMethod(
        this,
        [this, signal, generation = generation_] {
            if (generation != generation_)
                return;
            // A deferred down drops the socket first, as Fail does, so down() comes with the
            // socket closed.
            if (signal == &TcpConnection::down)
                Drop();
            // Emits it: a signal is called like any member function.
            std::invoke(signal, this);
        },
        Qt::QueuedConnection);
}
