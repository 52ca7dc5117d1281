#pragma once

#include "FakeLink.h"
#include "HexFrames.h"
#include "MatrixModel.h"
#include "NetDatagrams.h"
#include "VirtualClock.h"

#include <QSet>

#include <memory>
#include <optional>
#include <vector>

// What can go wrong between the controller and the matrix.
enum class LineFault {
    None,
    NoReply,
    FirstReplyLost,
    ReplyAfterResend,  // the answer to a first send comes after the resend
    ReplyJustInTime,   // every answer comes 7.95 s late, after the resends
    ReplyAfterTimeOut, // every answer comes a minute late
    Merged,            // each answer comes in one read with a copy of the one before
    Split,             // the answers to each request come in two reads
    GarbageFirst,      // stray bytes before each answer
    StandbyDuringWait, // the first request is answered with the standby notice
    LinkLost,          // the port or connection goes while the first request waits
    WriteFails,        // the port or socket refuses every write
};

// The simulated matrix behind a fake link, on virtual time: what the
// controller writes goes to the model, and its replies come back through
// the fault.
class ModelLink : public FakeLink {
public:
    static constexpr int kLineMs = 10;
    static constexpr int kJustInTimeMs = 7950;
    static constexpr int kLateMs = 60000;

    ModelLink(VirtualClock& clock, MatrixModel& model, LineFault fault)
        : FakeLink(clock), clock_(clock), model_(model), fault_(fault),
          timers_(clock.CreateTimerHost())
    {
        writesFail = fault == LineFault::WriteFails;
        // A port that refuses writes has its like in a UDP socket that
        // cannot be made.
        udpRefused = fault == LineFault::WriteFails;
        broadcasted = [this](quint16 port, const QByteArray& datagram) { Answer(port, datagram); };
        written = [this](Transport transport, const QByteArray& bytes) {
            const bool up = transport == Transport::Tcp ? State().sockConnected : IsSerialOpen();
            if (up)
                Play(bytes);
        };
    }

    // The line is whole from now on.
    void Mend() { fault_ = LineFault::None; }

private:
    // The model answers a search or a configuration, through the fault
    // as far as datagrams can show it.
    void Answer(quint16 port, const QByteArray& datagram)
    {
        std::optional<Bytes> answer;
        if (port == kSearchPort)
            answer = model_.SearchAnswer();
        else
            answer = model_.Configure(AsBytes(datagram));
        if (!answer)
            return;
        const QByteArray reply(reinterpret_cast<const char*>(answer->data()),
                               qsizetype(answer->size()));
        int delay = kLineMs;
        switch (fault_) {
        case LineFault::NoReply:
            return;
        case LineFault::ReplyAfterTimeOut:
            delay = kLateMs;
            break;
        case LineFault::GarbageFirst:
            // The broadcast comes back to the sender, and stray datagrams come.
            Datagram(kLineMs, port, datagram);
            Datagram(kLineMs, port, Hex("00 A5 13 5B FF A5"));
            break;
        default:
            break;
        }
        Datagram(delay, port, reply);
    }

    void Datagram(int ms, quint16 port, const QByteArray& datagram)
    {
        After(ms, [this, port, datagram] { FeedDatagram(port, datagram); });
    }

    void Play(const QByteArray& request)
    {
        const std::vector<Bytes> replies = model_.Receive(AsBytes(request), clock_.Now());
        if (!firstDone_ && fault_ == LineFault::StandbyDuringWait) {
            firstDone_ = true;
            const Bytes standby = MatrixModel::StandbyFrame();
            Later(kLineMs, QByteArray(reinterpret_cast<const char*>(standby.data()),
                                      qsizetype(standby.size())));
            return;
        }
        if (!firstDone_ && fault_ == LineFault::LinkLost) {
            firstDone_ = true;
            After(kLineMs, [this] {
                if (State().IsTcp())
                    DropConnection();
                else
                    LoseSerial();
            });
            return;
        }
        if (fault_ == LineFault::Split) {
            // Everything answered, in order, over two reads.
            QByteArray all;
            for (const Bytes& each : replies)
                all +=
                    QByteArray(reinterpret_cast<const char*>(each.data()), qsizetype(each.size()));
            Later(kLineMs, all.left(5));
            Later(2 * kLineMs, all.mid(5));
            return;
        }
        for (const Bytes& each : replies) {
            const QByteArray reply(reinterpret_cast<const char*>(each.data()),
                                   qsizetype(each.size()));
            switch (fault_) {
            case LineFault::NoReply:
                break;
            case LineFault::FirstReplyLost:
                if (std::exchange(firstDone_, true))
                    Later(kLineMs, reply);
                break;
            case LineFault::ReplyAfterResend:
                if (!sentOnce_.contains(request)) {
                    sentOnce_.insert(request);
                    held_[request] += reply;
                } else {
                    Later(kLineMs, held_.take(request));
                    Later(2 * kLineMs, reply);
                }
                break;
            case LineFault::ReplyJustInTime:
                Later(kJustInTimeMs, reply);
                break;
            case LineFault::ReplyAfterTimeOut:
                Later(kLateMs, reply);
                break;
            case LineFault::Merged:
                Later(kLineMs, std::exchange(previous_, reply) + reply);
                break;
            case LineFault::GarbageFirst:
                Later(kLineMs, Hex("00 A5 13 5B FF A5") + reply);
                break;
            default:
                Later(kLineMs, reply);
                break;
            }
        }
    }

    void Later(int ms, const QByteArray& bytes)
    {
        if (bytes.isEmpty())
            return;
        After(ms, [this, bytes] {
            if (State().IsTcp())
                FeedTcp(bytes);
            else
                FeedSerial(bytes);
        });
    }

    void After(int ms, std::function<void()> action)
    {
        auto timer = std::make_unique<Timer>(*timers_, std::move(action), Timer::Standby::Survives);
        timer->Start(ms);
        deliveries_.push_back(std::move(timer));
    }

    VirtualClock& clock_;
    MatrixModel& model_;
    LineFault fault_;
    std::unique_ptr<TimerHost> timers_;
    std::vector<std::unique_ptr<Timer>> deliveries_;
    QSet<QByteArray> sentOnce_;
    QHash<QByteArray, QByteArray> held_;
    QByteArray previous_;
    bool firstDone_ = false;
};
