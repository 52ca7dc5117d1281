#pragma once

#include "LinkEngine.h"
#include "MatrixStore.h"
#include "Outcome.h"
#include "RequestQueue.h"
#include "RoutingEngine.h"
#include "ServiceLink.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

// One matrix served to many clients: every operation is a request on one
// queue, run by the controller's own engines on the one link, and answered
// with its outcome and what it read. The routing it last read is kept, and
// every change to it is told, whoever made it: a client, or someone at the
// matrix, seen by reading the routing again whenever nothing else waits.
class MatrixService : public QObject {
    Q_OBJECT
public:
    // More waiting than this, and a request is told the matrix is busy.
    static constexpr int kMostWaiting = 256;
    // A request not begun after this long is answered so, and never sent.
    static constexpr int kMostQueueWaitMs = 20000;

    // `followMs`: how often the routing is read while idle; 0 never.
    MatrixService(EngineContext context, ServiceTarget target, MatrixStore& store, int followMs,
                  QObject* parent = nullptr);
    ~MatrixService() override;

    // Opens the link and reads the matrix's size once it is up.
    void Start();

    using Respond = std::function<void(const Outcome& outcome, const QJsonValue& value)>;
    // {"A": 1, ...}: the input each output shows.
    void ReadRouting(Respond answer);
    // (output, input) pairs set in this order and read back; the value has
    // the outputs that took, and the routing read back.
    void SetRouting(const QList<std::pair<int, int>>& wanted, Respond answer);
    void ReadStatus(Respond answer);
    void ReadEdidStatus(Respond answer);
    // Preset index (EdidPresetNames()) on input `input`, 0 for every input.
    void SetEdidPreset(int input, int preset, Respond answer);
    void ReadBeep(Respond answer);
    void SetBeep(bool on, Respond answer);
    void ReadInfo(Respond answer);
    void SaveScene(const QString& name, Respond answer);
    void RecallScene(const QString& name, Respond answer);
    // Changes to the store, told as every change is; false with `problem`
    // said when the store cannot take them.
    bool SetName(bool input, int port, const QString& name, QString& problem);
    bool DeleteScene(const QString& name, QString& problem);

    // Takes no more requests, lets the one under way end, answers those
    // waiting that they were not sent, then calls `done`.
    void Finish(std::function<void()> done);

    bool LinkUp() const { return link_.IsUp(); }
    const ServiceTarget& Target() const { return link_.Target(); }
    // How the store knows this matrix: its names and scenes are under it.
    QString Key() const;
    MatrixStore& Store() { return store_; }
    MatrixSize Size() const { return matrix_->Size(); }
    // The device the matrix says it is ("HDMI MATRIX 8x8"); empty until read.
    const QString& Model() const { return model_; }
    const QMap<int, int>& Routing() const { return routing_; }
    qsizetype Waiting() const { return queue_.Pending(); }

signals:
    // Outputs whose input changed since the routing was last known, and the
    // whole routing now.
    void routingChanged(const QJsonObject& changed, const QJsonObject& routing);
    void linkChanged(bool up, const QString& reason);
    // The matrix answered that it is in standby.
    void standbyReported();
    // Something else changed or was read anew: names, scenes, port status,
    // beep or EDID; `event` says which, `data` what it is now.
    void changed(const QByteArray& event, const QJsonObject& data);

private:
    // Starts an operation; it sets the value and ends through `ended`.
    using Operation = std::function<void(RequestQueue::Done ended)>;
    // `told`: the event its success is told as, with its value; empty for none.
    void Submit(Operation operation, Respond answer, std::shared_ptr<QJsonValue> value,
                const QByteArray& told = {});
    // What lives as long as the request under way: its connections go with it.
    QObject& Request() { return *request_; }
    // The Matrix engine takes the matrix's bytes for the request under way.
    RoutingEngine& UseMatrix();
    // A fresh engine of kind `Engine` that takes the matrix's bytes for the
    // request under way, and goes with it.
    template <typename Engine> Engine& Fresh();
    void Receive(LinkEngine& engine);
    void OnInputReported(int output, int input);
    void Follow();
    // Once a link is up, unless known: the device information tells the
    // size and the model.
    void ReadDeviceOnce();
    QString DownReason() const;

    EngineContext context_;
    MatrixStore& store_;
    ServiceLink link_;
    RequestQueue queue_;
    std::unique_ptr<RoutingEngine> matrix_;
    std::unique_ptr<LinkEngine> current_;
    std::unique_ptr<QObject> request_;
    // The last request's, kept until the next starts.
    std::pair<std::unique_ptr<QObject>, std::unique_ptr<LinkEngine>> retired_;
    std::unique_ptr<TimerHost> timers_;
    Timer follow_;
    int followMs_;
    // What the link had sent when the request under way started.
    std::optional<quint64> sentBefore_;
    // The routing as last known, and what changed in it during the request
    // under way.
    QMap<int, int> routing_;
    QJsonObject changes_;
    bool sizeKnown_ = false;
    QString model_;
    bool finishing_ = false;
    std::function<void()> finished_;
};

// The routing as scripts read it: {"A": 1, "B": 3, ...}.
QJsonObject RoutingJson(const QMap<int, int>& routing);
