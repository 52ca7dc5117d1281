#include "GuardedServer.h"

#include <QTcpSocket>

#include <sys/socket.h>

// What the guard keeps of each connection.
class SocketWatch : public QObject {
public:
    SocketWatch(QTcpSocket* socket, TimerHost& timers)
        : QObject(socket), socket_(socket),
          idle_(
              timers, [socket] { socket->abort(); }, Timer::Standby::Survives)
    {
        idle_.Start(GuardedServer::kIdleMs);
    }

    // Before the HTTP server reads them: too many bytes without a whole
    // request, and the client is told so and let go.
    void OnReadyRead()
    {
        // What a refused client still sends is read and dropped.
        if (refused_) {
            socket_->readAll();
            return;
        }
        received_ += socket_->bytesAvailable();
        if (received_ <= GuardedServer::kMostRequestBytes)
            return;
        refused_ = true;
        socket_->readAll();
        socket_->write(GuardedServer::PlainAnswer(
            413, "Content Too Large",
            R"({"error":"too-large","message":"a request may be 65536 bytes at most"})"));
        // Closed now, the connection would be reset by what the client is
        // still sending, and the client could lose the answer: the answer
        // ends with a half-close, and the client closes, or the idle time
        // lets it go.
        connect(socket_, &QTcpSocket::bytesWritten, this, &SocketWatch::HalfCloseWhenSent);
        HalfCloseWhenSent();
    }

    void HalfCloseWhenSent()
    {
        if (socket_->bytesToWrite() == 0)
            ::shutdown(int(socket_->socketDescriptor()), SHUT_WR);
    }

    void Restart()
    {
        received_ = 0;
        if (!kept_)
            idle_.Start(GuardedServer::kIdleMs);
    }

    void Keep()
    {
        kept_ = true;
        idle_.Stop();
    }

private:
    QTcpSocket* socket_;
    Timer idle_;
    qint64 received_ = 0;
    bool refused_ = false;
    bool kept_ = false;
};

QByteArray GuardedServer::PlainAnswer(int status, const QByteArray& reason, const QByteArray& json)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
           "\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(json.size()) + "\r\nConnection: close\r\n\r\n" + json;
}

void GuardedServer::RequestArrived(QTcpSocket* socket)
{
    if (SocketWatch* watch = watches_.value(socket))
        watch->Restart();
}

void GuardedServer::KeepOpen(QTcpSocket* socket)
{
    if (SocketWatch* watch = watches_.value(socket))
        watch->Keep();
}

void GuardedServer::incomingConnection(qintptr handle)
{
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    if (watches_.size() >= kMostConnections) {
        socket->write(PlainAnswer(
            503, "Service Unavailable",
            R"({"error":"too-many-connections","message":"too many clients are connected"})"));
        socket->disconnectFromHost();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        return;
    }
    // Connected before the HTTP server's own reader, so it runs first.
    auto* watch = new SocketWatch(socket, *timers_);
    watches_.insert(socket, watch);
    connect(socket, &QObject::destroyed, this, [this, socket] { watches_.remove(socket); });
    connect(socket, &QTcpSocket::readyRead, watch, &SocketWatch::OnReadyRead);
    addPendingConnection(socket);
}
