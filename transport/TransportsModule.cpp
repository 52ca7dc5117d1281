// The transports as the plug-in the controller loads after its first frame.
#include "SystemTransports.h"
#include "TransportsPlugin.h"

#include <QObject>

class SystemTransportsPlugin : public QObject, public TransportsPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TransportsPlugin_iid)
    Q_INTERFACES(TransportsPlugin)

public:
    std::unique_ptr<Transports> Create(Transports::Events events) override
    {
        return std::make_unique<SystemTransports>(std::move(events));
    }
};

#include "TransportsModule.moc"
