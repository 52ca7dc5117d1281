#pragma once

#include "Transports.h"

#include <QtPlugin>

#include <memory>

// The transports as a Qt plug-in: the controller loads them after its first
// frame, so that Qt Serial Port and udev are not loaded before it. Qt checks the plug-in's
// interface and Qt version before it is used.
class TransportsPlugin {
public:
    virtual ~TransportsPlugin() = default;
    virtual std::unique_ptr<Transports> Create(Transports::Events events) = 0;
};

#define TransportsPlugin_iid "org.matrix-controller.TransportsPlugin/1"
Q_DECLARE_INTERFACE(TransportsPlugin, TransportsPlugin_iid)
