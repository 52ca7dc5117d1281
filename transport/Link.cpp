#include "Link.h"

#include "ByteView.h"
#include "Trace.h"

#include <QRegularExpression>

#include <algorithm>

Link::Link(LinkState& state, TimerHostFactory& timers, QObject* parent)
    : QObject(parent), state_(state), timers_(timers.CreateTimerHost()),
      connectDeadline_(*timers_, [this] {
          TraceLink(Transport::Tcp, QStringLiteral("no connection to %1:%2 in %3 ms")
                                        .arg(state_.matrixIp)
                                        .arg(kMatrixTcpPort)
                                        .arg(kConnectTimeoutMs));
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
    TraceLink(Transport::Tcp, QStringLiteral("connecting to %1:%2").arg(ip).arg(kMatrixTcpPort));
    OpenTcp(ip);
}

void Link::CloseTcp()
{
    if (state_.sockConnected || connectDeadline_.IsRunning())
        TraceLink(Transport::Tcp, QStringLiteral("closed"));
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
    TraceSent(state_.transport, bytes);
    if (state_.IsTcp()) {
        if (const QString problem = WriteTcp(bytes); !problem.isEmpty()) {
            TraceLink(Transport::Tcp, QStringLiteral("lost: ") + problem);
            CloseTcp();
            // The reason first: what waits on the link ends with it.
            emit linkLost(Transport::Tcp, problem);
            emit tcpClosed();
        }
    } else if (const QString problem = WriteSerial(bytes); !problem.isEmpty()) {
        CloseSerial();
        NoteSerialLost(problem);
    }
}

void Link::DeliverTcp(QByteArrayView bytes)
{
    TraceRaw(Transport::Tcp, bytes);
    if (receiver_)
        receiver_->OnTcpBytes(bytes);
}

void Link::DeliverSerial(QByteArrayView bytes)
{
    TraceRaw(Transport::Serial, bytes);
    if (receiver_)
        receiver_->OnSerialBytes(bytes);
}

void Link::NoteTcpConnectResult(bool connected)
{
    if (!connectDeadline_.IsRunning())
        return;
    connectDeadline_.Stop();
    TraceLink(Transport::Tcp,
              connected
                  ? QStringLiteral("connected to %1:%2").arg(state_.matrixIp).arg(kMatrixTcpPort)
                  : QStringLiteral("connection refused"));
    state_.sockConnected = connected;
    emit tcpConnectFinished(connected);
}

void Link::NoteSerialLost(const QString& reason)
{
    TraceLink(Transport::Serial, QStringLiteral("lost: ") + reason);
    emit serialLost(reason);
    emit linkLost(Transport::Serial, reason);
}

void Link::NoteTcpClosed()
{
    TraceLink(Transport::Tcp, QStringLiteral("closed by the matrix"));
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
