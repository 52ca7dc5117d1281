#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>

#include <memory>

class QSocketNotifier;
struct udev;
struct udev_monitor;

// Tells when the serial ports may have changed, without looking in between:
// udev's events for the tty subsystem where udev runs, otherwise a watch on
// /dev; and a watch on the folders of the ports named on the command line
// (a pseudo-terminal's link appears and goes there).
class PortWatcher : public QObject {
    Q_OBJECT
public:
    explicit PortWatcher(QObject* parent = nullptr);
    ~PortWatcher() override;

    void WatchPaths(const QStringList& paths);
    // Whether udev reports the changes (else the /dev folder is watched).
    bool UsesUdev() const { return monitor_ != nullptr; }

signals:
    void changed();

private:
    bool StartUdev();
    void OnUdevEvent();

    QFileSystemWatcher folders_;
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
};
