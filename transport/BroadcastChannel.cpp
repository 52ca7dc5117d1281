#include "BroadcastChannel.h"

#include <QNetworkDatagram>

BroadcastChannel::BroadcastChannel(quint16 port, QObject* parent) : QObject(parent), port_(port) {}

bool BroadcastChannel::Send(const QByteArray& payload, const QList<QHostAddress>& targets)
{
    if (!sender_) {
        sender_ = std::make_unique<QUdpSocket>();
        listener_ = std::make_unique<QUdpSocket>();
        connect(sender_.get(), &QUdpSocket::readyRead, this, [this] { Drain(*sender_); });
        connect(listener_.get(), &QUdpSocket::readyRead, this, [this] { Drain(*listener_); });
    }
    Close();
    const auto shared = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
    if (!sender_->bind(QHostAddress::AnyIPv4, 0) ||
        !listener_->bind(QHostAddress::AnyIPv4, port_, shared))
        return false;
    for (const QHostAddress& target : targets)
        sender_->writeDatagram(payload, target, port_);
    return true;
}

void BroadcastChannel::Close()
{
    if (!sender_)
        return;
    sender_->close();
    listener_->close();
}

void BroadcastChannel::Drain(QUdpSocket& socket)
{
    // One datagram is one message: answers that arrive together stay apart.
    while (socket.hasPendingDatagrams())
        emit received(socket.receiveDatagram().data());
}
