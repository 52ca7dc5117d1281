#pragma once

#include "CommandFrame.h"
#include "Ipv4Text.h"
#include "LinkState.h"
#include "TimerHost.h"
#include "Transports.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <memory>

// Whoever holds the link for the operation under way; the only receiver of
// bytes from the matrix.
class LinkReceiver {
public:
    virtual void OnTcpBytes(QByteArrayView bytes) = 0;
    virtual void OnSerialBytes(QByteArrayView bytes) = 0;

protected:
    ~LinkReceiver() = default;
};

// The one connection per transport: one TCP socket and one serial port to
// the matrix, and the broadcasts that find and configure matrices. It keeps
// the rules (connect deadline, what a failed write means, the trace); the
// transports it is given make the system calls, made when first used.
class Link : public QObject {
    Q_OBJECT
public:
    // A matrix that has not answered a connect by then counts as unreachable.
    static constexpr int kConnectTimeoutMs = 3000;

    Link(TimerHostFactory& timers, TransportsFactory transports, QObject* parent = nullptr);
    ~Link() override;

    // What every sender consults before it sends. Only the link writes it.
    const LinkState& State() const { return state_; }

    // The transport the operator chose; sends go on it.
    void SelectTransport(Transport transport) { state_.transport = transport; }
    // The matrix to connect to, and its MAC when a search found it.
    void ChooseMatrix(const QString& ip, const QString& mac);
    // The operator's TCP connection is up, or was taken down.
    void SetTcpLinkOpen(bool open) { state_.tcpLinkOpen = open; }

    void SetReceiver(LinkReceiver* receiver) { receiver_ = receiver; }
    LinkReceiver* Receiver() const { return receiver_; }

    // Sends on the transport selected at this moment. Bytes on a link that is
    // down are lost; the sender's reply time-out reports it. A port or socket
    // that refuses a write is lost at once, as if unplugged.
    void SendFrame(const CommandFrame& frame);
    void SendBlock(QByteArrayView bytes);
    // Blocks handed to an open port or socket so far: once one has left, the
    // matrix may have acted on it, whatever comes back.
    quint64 BlocksSent() const { return blocksSent_; }

    // Drops any connection and starts a new one to ip:8000, which becomes the
    // matrix's address; sockConnected is
    // false until tcpConnectFinished(true). Every connect ends with one
    // tcpConnectFinished, at the latest kConnectTimeoutMs after it started.
    void ConnectTcp(const QString& ip);
    void CloseTcp();
    bool TcpConnecting() const { return connectDeadline_.IsRunning(); }

    // Ports the system does not enumerate (pseudo-terminals), offered first
    // whenever their path exists.
    void SetExtraPortPaths(const QStringList& paths);
    // The serial ports the operator can choose from, by the names Open takes.
    QStringList AvailablePorts() const;
    // The operator connects the port `name` at 19200 8N2: it is remembered,
    // and counts as connected once it opened.
    bool ConnectSerial(const QString& name);
    // The operator disconnects the port.
    void DisconnectSerial();
    // Opens the port at the line settings and delivers its bytes to the
    // receiver, without changing what the operator connected.
    bool OpenSerial(const QString& name);
    void CloseSerial();
    bool IsSerialOpen() const;
    // Why the last OpenSerial failed, for the operator; empty when unknown.
    QString SerialOpenProblem() const;

    // Where broadcasts go: this address, or with none every network's.
    void SetBroadcastAddress(const QString& address) { broadcastAddress_ = address; }
    // Broadcasts a discovery or configuration datagram on `port` (30600 or
    // 30601); what comes back arrives through datagramReceived. False when
    // the sockets cannot be made.
    bool Broadcast(quint16 port, const QByteArray& payload);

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

private:
    // The transports, made at the first call; null when they cannot be.
    Transports* System() const;
    Transports::Events EventsForTransports();

    void DeliverTcp(QByteArrayView bytes);
    void DeliverSerial(QByteArrayView bytes);
    // Ignored unless a connect is pending.
    void NoteTcpConnectResult(bool connected);
    void NoteTcpDown();
    void NoteSerialLost(const QString& reason);
    void DropTcp();

    LinkState state_;
    LinkReceiver* receiver_ = nullptr;
    std::unique_ptr<TimerHost> timers_;
    Timer connectDeadline_;
    TransportsFactory factory_;
    mutable std::unique_ptr<Transports> system_;
    mutable bool tried_ = false;
    mutable QString problem_;
    QStringList extraPortPaths_;
    QString broadcastAddress_;
    quint64 blocksSent_ = 0;
};
