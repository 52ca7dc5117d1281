#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

// The one TCP connection to a matrix's port 8000. A new connect abandons the
// socket before it, whose later reports are never heard.
class TcpConnection : public QObject {
    Q_OBJECT
public:
    explicit TcpConnection(QObject* parent = nullptr) : QObject(parent) {}
    ~TcpConnection() override { Drop(); }

    void Open(const QString& ip);
    // Abandons the socket, connected or not, without reporting anything.
    void Drop();
    // Why the connected socket did not take every byte; empty when it did,
    // or when nothing is connected.
    QString Write(QByteArrayView bytes);

signals:
    void connected();
    // A connect that failed, or a connection that ended.
    void down();
    void received(const QByteArray& bytes);

private:
    QPointer<QTcpSocket> socket_;
};
