#include "GuardedServer.h"

#include <QTcpSocket>

void GuardedServer::Refuse(QTcpSocket* socket, const QByteArray& message)
{
    const QByteArray json = R"({"error":"too-many-connections","message":")" + message + R"("})";
    socket->write(HttpConnection::Wire(
        HttpAnswer{503,
                   {{"Content-Type", "application/json"},
                    {"Retry-After", QByteArray::number(kRetryAfterSeconds)},
                    {"X-Answer-Number", QByteArray::number(NextAnswerNumber())}},
                   json},
        1, true, false));
    socket->disconnectFromHost();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void GuardedServer::incomingConnection(qintptr handle)
{
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    const QString address = socket->peerAddress().toString();
    if (connections_ >= kMostConnections) {
        Refuse(socket, "too many clients are connected");
        return;
    }
    if (connectionsOf_.value(address) >= perAddress_) {
        Refuse(socket, "too many connections from " + address.toLatin1());
        return;
    }
    ++connections_;
    ++connectionsOf_[address];
    connect(socket, &QObject::destroyed, this, [this, address] {
        --connections_;
        if (--connectionsOf_[address] == 0)
            connectionsOf_.remove(address);
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    new HttpConnection(socket, *timers_, handler_, [this] { return NextAnswerNumber(); });
}
