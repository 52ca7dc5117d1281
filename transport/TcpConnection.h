#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>

// The one TCP connection to a matrix's port 8000, on a plain non-blocking
// socket that the event loop watches: Qt Core alone, so that a program that
// only speaks to a matrix over TCP loads nothing more. A new connect abandons
// the socket before it, whose later reports are never heard.
class TcpConnection : public QObject {
    Q_OBJECT
public:
    explicit TcpConnection(QObject* parent = nullptr) : QObject(parent) {}
    ~TcpConnection() override { Drop(); }

    // `ip` is a dotted IPv4 address; the outcome is reported later, never
    // from inside this call.
    void Open(const QString& ip);
    // Abandons the socket, connected or not, without reporting anything.
    void Drop();
    // Why the connected socket did not take every byte; empty when it did,
    // or when nothing is connected. What the socket cannot take at once is
    // kept and sent as it can.
    QString Write(QByteArrayView bytes);

signals:
    void connected();
    // A connect that failed, or a connection that ended.
    void down();
    void received(const QByteArray& bytes);

private:
    // Watches the socket: for writing while it connects or bytes wait, for
    // reading once connected.
    void Watch(bool readable, bool writable);
    void OnWritable();
    void OnReadable();
    // Sends what waits; false, with errno set, when the socket failed.
    bool Flush();
    // Ends the connection and reports it, once.
    void Fail();
    // Reports `signal` from the event loop unless the socket changed since.
    void ReportLater(void (TcpConnection::*signal)());

    int fd_ = -1;
    bool connected_ = false;
    // Counts sockets, so that a report meant for one is dropped after it.
    quint64 generation_ = 0;
    QByteArray pending_;
    QSocketNotifier* reader_ = nullptr;
    QSocketNotifier* writer_ = nullptr;
};
