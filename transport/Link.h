#pragma once

#include "CommandFrame.h"
#include "LinkState.h"
#include "TimerHost.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

// The page shown; the only receiver of bytes from the matrix.
class LinkReceiver {
public:
    virtual void OnTcpBytes(QByteArrayView bytes) = 0;
    virtual void OnSerialBytes(QByteArrayView bytes) = 0;

protected:
    ~LinkReceiver() = default;
};

// The one connection per transport. Pages send through it and get the bytes
// received while they are the receiver.
class Link : public QObject {
    Q_OBJECT
public:
    // A matrix that has not answered a connect by then counts as unreachable.
    static constexpr int kConnectTimeoutMs = 3000;

    Link(LinkState& state, TimerHostFactory& timers, QObject* parent = nullptr);

    LinkState& State() { return state_; }
    const LinkState& State() const { return state_; }

    void SetReceiver(LinkReceiver* receiver) { receiver_ = receiver; }
    LinkReceiver* Receiver() const { return receiver_; }

    // Sends on the transport selected at this moment. Bytes on a link that is
    // down are lost; the sender's reply time-out reports it. A port or socket
    // that refuses a write is lost at once, as if unplugged.
    void SendFrame(const CommandFrame& frame);
    void SendBlock(QByteArrayView bytes);

    // Drops any connection and starts a new one to ip:8000; sockConnected is
    // false until tcpConnectFinished(true). Every connect ends with one
    // tcpConnectFinished, at the latest kConnectTimeoutMs after it started.
    void ConnectTcp(const QString& ip);
    void CloseTcp();
    bool TcpConnecting() const { return connectDeadline_.IsRunning(); }

    // The serial ports the operator can choose from, by the names Open takes.
    virtual QStringList AvailablePorts() const = 0;
    // Opens the port at 19200 8N2 and delivers its bytes to the receiver.
    virtual bool OpenSerial(const QString& name) = 0;
    virtual void CloseSerial() = 0;
    virtual bool IsSerialOpen() const = 0;
    // Why the last OpenSerial failed, for the operator; empty when unknown.
    virtual QString SerialOpenProblem() const { return {}; }

    // Broadcasts a discovery or configuration datagram on `port` (30600 or
    // 30601); what comes back arrives through datagramReceived. False when
    // the sockets cannot be made.
    virtual bool Broadcast(quint16 port, const QByteArray& payload) = 0;

signals:
    void tcpConnectFinished(bool connected);
    void tcpClosed();
    // The open serial port failed and was closed.
    void serialLost(const QString& reason);
    // The link in use failed (serial port gone, a write refused) and was
    // closed: no answer can come on it any more.
    void linkLost(Transport transport, const QString& reason);
    void datagramReceived(quint16 port, const QByteArray& datagram);
    // The system reports that serial ports may have come or gone.
    void portsChanged();

protected:
    // Starts connecting; the outcome goes to NoteTcpConnectResult.
    virtual void OpenTcp(const QString& ip) = 0;
    // Abandons the socket, connected or not, without reporting anything.
    virtual void DropTcp() = 0;
    // Why the connected socket or the open port did not take every byte;
    // empty when it did, or when there is none to write to.
    virtual QString WriteTcp(QByteArrayView bytes) = 0;
    virtual QString WriteSerial(QByteArrayView bytes) = 0;

    void DeliverTcp(QByteArrayView bytes);
    void DeliverSerial(QByteArrayView bytes);
    // Ignored unless a connect is pending.
    void NoteTcpConnectResult(bool connected);
    void NoteTcpClosed();
    void NoteSerialLost(const QString& reason);

private:
    LinkState& state_;
    LinkReceiver* receiver_ = nullptr;
    std::unique_ptr<TimerHost> timers_;
    Timer connectDeadline_;
};

// Accepts only a dotted-quad IPv4 address ("192.168.0.80").
bool IsDottedIpv4(const QString& text);
// A dotted-quad address in 127.0.0.0/8.
bool IsLoopbackIpv4(const QString& text);
