#pragma once

#include "Link.h"
#include "TimerHost.h"

#include <QObject>
#include <QString>

#include <memory>

// The matrix a service holds: over TCP at a dotted address, or on a serial
// port by its path.
struct ServiceTarget {
    Transport transport = Transport::Tcp;
    QString where;

    QString Text() const
    {
        return transport == Transport::Tcp ? where + QStringLiteral(":8000") : where;
    }
};

// The one link a service keeps to its matrix: opened at the start, opened
// again every kRetryMs while it is down, and said up or down when that
// changes. The engines also connect a dropped TCP link again when they are
// asked to send, as the controller's pages do.
class ServiceLink : public QObject {
    Q_OBJECT
public:
    static constexpr int kRetryMs = 2000;

    ServiceLink(Link& link, TimerHostFactory& timers, ServiceTarget target,
                QObject* parent = nullptr);

    void Open();
    bool IsUp() const { return up_; }
    // Why the link is down, and that it is tried again.
    QString DownReason() const;
    const ServiceTarget& Target() const { return target_; }

signals:
    void upChanged(bool up, const QString& reason);

private:
    void Note(bool up, const QString& reason);

    Link& link_;
    ServiceTarget target_;
    std::unique_ptr<TimerHost> timers_;
    Timer retry_;
    bool up_ = false;
    bool reported_ = false;
    QString reason_;
};
