/*
 * Shared link logic for both transports. Outgoing bytes go to TCP or serial according to the link
 * state, and received bytes go to the registered receiver. One TCP connect attempt runs under a
 * deadline. ConnectTcp starts the deadline before the derived OpenTcp runs. Whichever comes first,
 * NoteTcpConnectResult or the deadline, ends the attempt, sets state_.sockConnected and emits
 * tcpConnectFinished.
 */
#include "Link.h"

#include "ByteView.h"

#include <QHostAddress>
#include <QRegularExpression>

Link::Link(LinkState& state, TimerHostFactory& timers, QObject* parent)
    : QObject(parent), state_(state), timers_(timers.CreateTimerHost()),
      connectDeadline_(*timers_, [this] {
          DropTcp();
          state_.sockConnected = false;
          emit tcpConnectFinished(false);
      })
{
}

void Link::ConnectTcp(const QString& ip)
{
    DropTcp();
    state_.sockConnected = false;
    connectDeadline_.Start(kConnectTimeoutMs);
    OpenTcp(ip);
}

void Link::CloseTcp()
{
    connectDeadline_.Stop();
    DropTcp();
    state_.sockConnected = false;
}

void Link::SendFrame(const CommandFrame& frame)
{
    SendBlock(AsByteView(frame));
}

void Link::SendBlock(QByteArrayView bytes)
{
    if (state_.IsTcp())
        WriteTcp(bytes);
    else
        WriteSerial(bytes);
}

void Link::DeliverTcp(QByteArrayView bytes)
{
    if (receiver_)
        receiver_->OnTcpBytes(bytes);
}

void Link::DeliverSerial(QByteArrayView bytes)
{
    if (receiver_)
        receiver_->OnSerialBytes(bytes);
}

void Link::NoteTcpConnectResult(bool connected)
{
    // Once the deadline or CloseTcp has ended the attempt, a late connected or error report is
    // dropped here, so tcpConnectFinished is emitted only once per attempt.
    if (!connectDeadline_.IsRunning())
        return;
    connectDeadline_.Stop();
    state_.sockConnected = connected;
    emit tcpConnectFinished(connected);
}

void Link::NoteTcpClosed()
{
    state_.sockConnected = false;
    emit tcpClosed();
}

bool IsDottedIpv4(const QString& text)
{
    static const QRegularExpression dotted(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$"));
    if (!dotted.match(text).hasMatch())
        return false;
    QHostAddress address;
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv4Protocol;
}
