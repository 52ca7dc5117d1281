#pragma once

#include "EventStream.h"
#include "HeadlessNotices.h"
#include "Link.h"
#include "MatrixService.h"
#include "MqttBridge.h"
#include "RackTargets.h"
#include "ServiceApi.h"

#include <memory>
#include <optional>

class MatrixStore;
struct ProgramSettings;

// What every matrix of a service shares: time, settings, the store of names
// and scenes, and how it is followed and published.
struct RackContext {
    TimerHostFactory& timers;
    const ProgramSettings& settings;
    MatrixStore& store;
    TransportsFactory transports;
    int followMs = 2000;
    std::optional<MqttOptions> mqtt;
};

// One matrix of a service, with everything of its own: its link, its queue,
// its event stream, its API and its MQTT topics.
class RackMatrix {
public:
    RackMatrix(const NamedTarget& matrix, RackContext& context);
    ~RackMatrix();

    // Opens the link, and connects to the broker when there is one.
    bool Start(QString& problem);
    // The matrix leaves the service for good: what it left on the broker goes.
    void Retire();

    const QString& Name() const { return name_; }
    MatrixService& Service() { return service_; }
    ServiceApi& Api() { return api_; }
    EventStream& Events() { return events_; }
    MqttBridge* Mqtt() { return mqtt_.get(); }

private:
    QString name_;
    Link link_;
    HeadlessNotices notices_;
    MatrixService service_;
    EventStream events_;
    ServiceApi api_;
    std::unique_ptr<MqttBridge> mqtt_;
};
