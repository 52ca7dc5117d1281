/*
 * Backs a Link with in-memory transports. The factory given to Link stores the transport events in
 * events_, which the test later raises to play the matrix, and returns a FakeTransports that
 * records each call in the FakeLink's public lists. Writes pass through Took, which appends to
 * sent and calls the written hook. Both classes share serialOpen_ as the port's open state.
 */
#include "FakeLink.h"

namespace {
const QString kWriteRefused = QStringLiteral("Input/output error");
} // namespace

// What the system's transports would do, recorded in the fake link.
class FakeLink::FakeTransports : public Transports {
public:
    explicit FakeTransports(FakeLink& link) : link_(link) {}

    void OpenTcp(const QString& ip) override { link_.connectCalls << ip; }
    void DropTcp() override {}
    QString WriteTcp(QByteArrayView bytes) override
    {
        if (link_.writesFail)
            return kWriteRefused;
        return Took(Transport::Tcp, bytes);
    }

    QStringList SystemPorts() const override { return link_.ports; }
    void WatchPorts(const QStringList&) override {}
    bool OpenSerial(const QString& name, const LineSettings&) override
    {
        link_.openCalls << name;
        // The name is recorded even when the open fails; any port listed in busyPorts refuses to
        // open.
        link_.serialOpen_ = !link_.busyPorts.contains(name);
        return link_.serialOpen_;
    }
    void CloseSerial() override { link_.serialOpen_ = false; }
    bool IsSerialOpen() const override { return link_.serialOpen_; }
    QString SerialOpenProblem() const override { return link_.openProblem; }
    QString WriteSerial(QByteArrayView bytes) override
    {
        // A refused serial write needs the port to be open as well; with it closed, the bytes are
        // recorded as taken.
        if (link_.writesFail && link_.serialOpen_)
            return kWriteRefused;
        return Took(Transport::Serial, bytes);
    }

    bool Broadcast(quint16 port, const QByteArray& payload, const QString&) override
    {
        // With udpRefused set, nothing is recorded and broadcasted is not called.
        if (link_.udpRefused)
            return false;
        link_.broadcasts.append({port, payload});
        if (link_.broadcasted)
            link_.broadcasted(port, payload);
        return true;
    }

private:
    // An empty string is the success result, unlike the kWriteRefused text.
    QString Took(Transport transport, QByteArrayView bytes)
    {
        link_.sent.append({transport, bytes.toByteArray()});
        if (link_.written)
            link_.written(transport, bytes.toByteArray());
        return {};
    }

    FakeLink& link_;
};

FakeLink::FakeLink(TimerHostFactory& timers)
    : Link(timers, [this](Transports::Events events, QString&) {
          events_ = std::move(events);
          return std::make_unique<FakeTransports>(*this);
      })
{
    // Made at once: tests send and feed bytes without opening anything.
    AvailablePorts();
}

void FakeLink::LoseSerial()
{
    // Cleared before the event so its handlers already see the port closed.
    serialOpen_ = false;
    events_.serialLost(QStringLiteral("unplugged"));
}

void FakeLink::ConnectAsOperator(Transport transport, const QString& where)
{
    SelectTransport(transport);
    if (transport == Transport::Tcp) {
        // FinishConnect(true) raises tcpConnected as a real socket would; the recorded calls are
        // then cleared so the test sees only later ones.
        SetTcpLinkOpen(true);
        ConnectTcp(where);
        FinishConnect(true);
        connectCalls.clear();
    } else {
        ConnectSerial(where);
        openCalls.clear();
    }
}
