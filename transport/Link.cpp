#include "Link.h"

#include "ByteView.h"

#include <QRegularExpression>

#include <algorithm>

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
    if (state_.IsTcp()) {
        if (const QString problem = WriteTcp(bytes); !problem.isEmpty()) {
            CloseTcp();
            emit tcpClosed();
            emit linkLost(Transport::Tcp, problem);
        }
    } else if (const QString problem = WriteSerial(bytes); !problem.isEmpty()) {
        CloseSerial();
        NoteSerialLost(problem);
    }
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
    if (!connectDeadline_.IsRunning())
        return;
    connectDeadline_.Stop();
    state_.sockConnected = connected;
    emit tcpConnectFinished(connected);
}

void Link::NoteSerialLost(const QString& reason)
{
    emit serialLost(reason);
    emit linkLost(Transport::Serial, reason);
}

void Link::NoteTcpClosed()
{
    state_.sockConnected = false;
    emit tcpClosed();
}

bool IsDottedIpv4(const QString& text)
{
    static const QRegularExpression dotted(
        QStringLiteral("^[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}$"));
    if (!dotted.match(text).hasMatch())
        return false;
    const QStringList parts = text.split(QLatin1Char('.'));
    return std::all_of(parts.begin(), parts.end(),
                       [](const QString& part) { return part.toInt() <= 255; });
}

bool IsLoopbackIpv4(const QString& text)
{
    return IsDottedIpv4(text) && text.section(QLatin1Char('.'), 0, 0).toInt() == 127;
}
