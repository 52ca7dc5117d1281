/*
 * Drives one accepted descriptor, set to non-blocking, with two QSocketNotifiers. Reading drains
 * recv into received_ and signals readyRead and readEnded. Write appends to unsent_ and wakes the
 * write notifier, and OnWritable sends until the kernel pushes back. Finish sets finishing_, drops
 * unread input and lets ShutWhenSent do SHUT_WR once unsent_ is empty. Close is the single place
 * the descriptor is closed and disconnected is emitted, and its IsOpen check keeps it from doing
 * either twice.
 */
#include "ClientSocket.h"

#include <QHostAddress>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The read buffer lives on the stack, one chunk per recv call.
constexpr qsizetype kReadChunk = 16 * 1024;
} // namespace

ClientSocket::ClientSocket(qintptr descriptor, QObject* parent)
    : QObject(parent), descriptor_(int(descriptor)),
      reader_(new QSocketNotifier(descriptor, QSocketNotifier::Read, this)),
      writer_(new QSocketNotifier(descriptor, QSocketNotifier::Write, this))
{
    ::fcntl(descriptor_, F_SETFL, ::fcntl(descriptor_, F_GETFL) | O_NONBLOCK);
    // A writable socket would wake the write notifier without end, so it is enabled only while
    // bytes are queued.
    writer_->setEnabled(false);
    connect(reader_, &QSocketNotifier::activated, this, &ClientSocket::OnReadable);
    connect(writer_, &QSocketNotifier::activated, this, &ClientSocket::OnWritable);
}

ClientSocket::~ClientSocket()
{
    // The notifiers go before the descriptor is closed, so that none watches a closed descriptor.
    delete reader_;
    delete writer_;
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

QString ClientSocket::PeerAddress() const
{
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (::getpeername(descriptor_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return {};
    // When getpeername fails, as it does after Close has set the descriptor to -1, the address is
    // empty.
    return QHostAddress(reinterpret_cast<const sockaddr*>(&address)).toString();
}

void ClientSocket::OnReadable()
{
    char chunk[kReadChunk];
    // Drains until EAGAIN; a zero return is the client's end of stream, and any other error
    // closes.
    for (;;) {
        const ssize_t got = ::recv(descriptor_, chunk, sizeof chunk, 0);
        if (got > 0) {
            // A connection being ended only waits for the client to close.
            if (!finishing_)
                received_.append(chunk, got);
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            Close();
            return;
        }
        // The client shut its side: what it sent is still to be answered.
        reader_->setEnabled(false);
        readEnded_ = true;
        // Being ended, the connection closes once its last answer is out.
        if (finishing_) {
            if (shut_)
                Close();
            return;
        }
        break;
    }
    if (!received_.isEmpty())
        emit readyRead();
    if (readEnded_ && IsOpen())
        emit readEnded();
}

void ClientSocket::PauseReading(bool paused)
{
    // Once the client's side has ended, the reader stays off whatever is asked.
    if (IsOpen() && !readEnded_)
        reader_->setEnabled(!paused);
}

void ClientSocket::Write(const QByteArray& bytes)
{
    // Bytes given after the sending side is shut, or after Close, are dropped.
    if (!IsOpen() || shut_ || bytes.isEmpty())
        return;
    unsent_ += bytes;
    writer_->setEnabled(true);
}

void ClientSocket::OnWritable()
{
    while (!unsent_.isEmpty()) {
        const ssize_t sent =
            ::send(descriptor_, unsent_.constData(), size_t(unsent_.size()), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (sent < 0) {
            Close();
            return;
        }
        // A partial send leaves the rest at the front for the next round.
        unsent_.remove(0, sent);
    }
    writer_->setEnabled(false);
    emit bytesWritten();
    if (IsOpen() && finishing_)
        ShutWhenSent();
}

void ClientSocket::Finish()
{
    if (!IsOpen() || finishing_)
        return;
    finishing_ = true;
    // Input not yet taken is dropped; input that comes later is discarded in OnReadable.
    received_.clear();
    ShutWhenSent();
}

void ClientSocket::ShutWhenSent()
{
    // Called again from OnWritable once the queue empties, so the shutdown waits for the last
    // byte.
    if (!unsent_.isEmpty() || shut_)
        return;
    shut_ = true;
    ::shutdown(descriptor_, SHUT_WR);
    // Its side shut already, the client has nothing more to say.
    if (readEnded_)
        Close();
}

void ClientSocket::Abort()
{
    Close();
}

void ClientSocket::Close()
{
    if (!IsOpen())
        return;
    reader_->setEnabled(false);
    writer_->setEnabled(false);
    ::close(descriptor_);
    // -1 marks the socket as closed, for IsOpen and for the destructor.
    descriptor_ = -1;
    unsent_.clear();
    emit disconnected();
}
