/*
 * Two test peers play the controller's side against the device. RawTcp uses a TCP socket to port
 * 8000, and RawSerial uses a pseudo-terminal opened raw and non-blocking. RawTcp collects every
 * read in pending_, so Take hands out exactly the bytes asked for and keeps any extra for the next
 * Take. It also logs each raw chunk in reads. RawSerial writes in pieces, polling for room and
 * retrying on EAGAIN, and reads until it has enough bytes, the line hangs up, or 5 s pass.
 */
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QTcpSocket>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

// The controller's side of a TCP connection, played with a plain socket.
struct RawTcp {
    QTcpSocket socket;
    // One entry per readAll, in arrival order, so a test can see how a reply was split; pending_
    // holds what Take has not yet returned.
    QList<QByteArray> reads;

    bool Connect(const QString& ip)
    {
        socket.connectToHost(ip, 8000);
        return socket.waitForConnected(5000);
    }
    // Waits until `size` bytes have arrived since the last Take.
    QByteArray Take(qsizetype size)
    {
        QByteArray got;
        // At most 100 rounds of up to 100 ms each, about 10 s; a round in which nothing arrived
        // still counts.
        for (int i = 0; i < 100 && pending_.size() < size; ++i) {
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(100))
                continue;
            const QByteArray read = socket.readAll();
            reads << read;
            pending_ += read;
        }
        // On a timeout fewer than `size` bytes come back; extra bytes stay queued, e.g. 20 pending
        // with size 13 returns 13 and keeps 7.
        got = pending_.left(size);
        pending_.remove(0, got.size());
        return got;
    }
    // Sends `command` and waits for `replySize` bytes, 13 unless the caller gives another count.
    QByteArray Exchange(const QByteArray& command, qsizetype replySize = 13)
    {
        socket.write(command);
        socket.flush();
        return Take(replySize);
    }

private:
    QByteArray pending_;
};

// The controller's side of the serial line: the pseudo-terminal opened raw.
struct RawSerial {
    int fd = -1;
    explicit RawSerial(const QString& path)
    {
        // With O_NONBLOCK a write to a full line returns EAGAIN instead of blocking, and poll does
        // the waiting; O_NOCTTY keeps the terminal from becoming the process's controlling
        // terminal.
        fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios settings{};
        if (fd >= 0 && tcgetattr(fd, &settings) == 0) {
            // Raw mode turns off echo, line editing and character translation, so bytes pass
            // through unchanged.
            cfmakeraw(&settings);
            tcsetattr(fd, TCSANOW, &settings);
        }
    }
    ~RawSerial()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool Write(const QByteArray& bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            pollfd ready{fd, POLLOUT, 0};
            // Each piece waits at most 5 s for the line to accept data.
            if (::poll(&ready, 1, 5000) <= 0) {
                qWarning("poll timeout after %lld", (long long)done);
                return false;
            }
            const ssize_t wrote =
                ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
            if (wrote < 0 && errno != EAGAIN) {
                qWarning("write: %s after %lld", strerror(errno), (long long)done);
                return false;
            }
            // An EAGAIN write adds nothing, and the loop polls again for the same remaining bytes.
            done += wrote > 0 ? wrote : 0;
        }
        return true;
    }
    // Reads until `size` bytes came, the line hung up, or 5 s passed.
    QByteArray Read(qsizetype size, bool* hungUp = nullptr)
    {
        QByteArray got;
        QElapsedTimer waited;
        waited.start();
        while (got.size() < size && waited.elapsed() < 5000) {
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n =
                ::read(fd, buffer,
                       static_cast<size_t>(std::min<qsizetype>(sizeof buffer, size - got.size())));
            // A read that returns nothing or fails, or a POLLHUP flag, ends the loop and sets
            // *hungUp when a pointer was given.
            if (n <= 0 || (ready.revents & POLLHUP)) {
                if (hungUp)
                    *hungUp = true;
                break;
            }
            got.append(buffer, n);
        }
        return got;
    }
};
