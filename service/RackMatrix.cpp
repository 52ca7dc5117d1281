#include "RackMatrix.h"

#include "ProgramSettings.h"

RackMatrix::RackMatrix(const NamedTarget& matrix, RackContext& context)
    : name_(matrix.name), link_(context.timers, context.transports), notices_(context.timers),
      service_(EngineContext{link_, notices_, context.timers, context.settings}, matrix.target,
               context.store, context.followMs),
      events_(service_, context.timers, name_), api_(service_)
{
    if (context.mqtt) {
        MqttOptions options = *context.mqtt;
        // A matrix's topics go by its name unless one id was given for it.
        if (options.id.isEmpty())
            options.id = name_;
        mqtt_ = std::make_unique<MqttBridge>(service_, options, context.timers);
    }
}

RackMatrix::~RackMatrix()
{
    // A matrix the service lets go of says so on its broker.
    if (mqtt_)
        mqtt_->Stop();
}

void RackMatrix::Retire()
{
    if (mqtt_)
        mqtt_->Forget();
}

bool RackMatrix::Start(QString& problem)
{
    if (mqtt_ && !mqtt_->Start(problem))
        return false;
    service_.Start();
    return true;
}
