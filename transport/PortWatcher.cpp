/*
 * Emits changed() whenever serial ports may have come or gone: from udev tty events when a udev
 * daemon runs, else from a watch on /dev, plus watches on the folders of paths given to
 * WatchPaths.
 */
#include "PortWatcher.h"

#include <QFileInfo>
#include <QSocketNotifier>

#include <libudev.h>

PortWatcher::PortWatcher(QObject* parent) : QObject(parent)
{
    connect(&folders_, &QFileSystemWatcher::directoryChanged, this, &PortWatcher::changed);
    // The /dev watch is only the fallback; with udev it is not added.
    if (!StartUdev())
        folders_.addPath(QStringLiteral("/dev"));
}

PortWatcher::~PortWatcher()
{
    // The notifier goes before the monitor whose descriptor it watches is released.
    notifier_.reset();
    if (monitor_)
        udev_monitor_unref(monitor_);
    if (udev_)
        udev_unref(udev_);
}

bool PortWatcher::StartUdev()
{
    // Without a running udev daemon (a container) no event would ever come.
    if (!QFileInfo::exists(QStringLiteral("/run/udev/control")))
        return false;
    udev_ = udev_new();
    if (!udev_)
        return false;
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (!monitor_ ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor_, "tty", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0) {
        if (monitor_)
            udev_monitor_unref(monitor_);
        monitor_ = nullptr;
        return false;
    }
    notifier_ =
        std::make_unique<QSocketNotifier>(udev_monitor_get_fd(monitor_), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &PortWatcher::OnUdevEvent);
    return true;
}

void PortWatcher::OnUdevEvent()
{
    // Each queued event is read and freed so the descriptor stops signalling; the device itself is
    // not looked at, and one changed() covers the whole burst.
    while (udev_device* device = udev_monitor_receive_device(monitor_))
        udev_device_unref(device);
    emit changed();
}

void PortWatcher::WatchPaths(const QStringList& paths)
{
    for (const QString& path : paths) {
        const QString folder = QFileInfo(path).absolutePath();
        if (!folders_.directories().contains(folder))
            folders_.addPath(folder);
    }
}
