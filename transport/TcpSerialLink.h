#pragma once

#include "Link.h"
#include "Transports.h"

#include <memory>

// The program's link: one TCP socket and one serial port to the matrix, on
// transports made when the link is first used.
class TcpSerialLink : public Link {
    Q_OBJECT
public:
    TcpSerialLink(LinkState& state, TimerHostFactory& timers, TransportsFactory transports,
                  QObject* parent = nullptr);
    ~TcpSerialLink() override;

    // Ports the system does not enumerate (pseudo-terminals), offered first
    // whenever their path exists.
    void SetExtraPortPaths(const QStringList& paths);
    QStringList AvailablePorts() const override;
    bool OpenSerial(const QString& name) override;
    void CloseSerial() override;
    bool IsSerialOpen() const override;
    QString SerialOpenProblem() const override;

    // Where broadcasts go: this address, or with none every network's.
    void SetBroadcastAddress(const QString& address) { broadcastAddress_ = address; }
    bool Broadcast(quint16 port, const QByteArray& payload) override;

protected:
    void OpenTcp(const QString& ip) override;
    void DropTcp() override;
    QString WriteTcp(QByteArrayView bytes) override;
    QString WriteSerial(QByteArrayView bytes) override;

private:
    // The transports, made at the first call; null when they cannot be.
    Transports* System() const;

    TransportsFactory factory_;
    mutable std::unique_ptr<Transports> system_;
    mutable bool tried_ = false;
    mutable QString problem_;
    QStringList extraPortPaths_;
    QString broadcastAddress_;
};
