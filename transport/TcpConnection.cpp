#include "TcpConnection.h"

#include "LinkState.h"

void TcpConnection::Open(const QString& ip)
{
    Drop();
    auto* socket = new QTcpSocket(this);
    socket_ = socket;
    connect(socket, &QTcpSocket::connected, this, &TcpConnection::connected);
    connect(socket, &QTcpSocket::errorOccurred, this, &TcpConnection::down);
    connect(socket, &QTcpSocket::disconnected, this, &TcpConnection::down);
    connect(socket, &QTcpSocket::readyRead, this,
            [this, socket] { emit received(socket->readAll()); });
    socket->connectToHost(ip, kMatrixTcpPort);
}

void TcpConnection::Drop()
{
    if (!socket_)
        return;
    QTcpSocket* old = socket_;
    socket_ = nullptr;
    old->disconnect(this);
    old->abort();
    old->deleteLater();
}

QString TcpConnection::Write(QByteArrayView bytes)
{
    if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState)
        return {};
    if (socket_->write(bytes.data(), bytes.size()) == bytes.size())
        return {};
    return socket_->errorString();
}
