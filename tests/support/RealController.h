#pragma once

#include "SimProcess.h"

#include "GeneralPage.h"
#include "MainWindow.h"
#include "MatrixPage.h"
#include "QtTimerHost.h"
#include "TcpSerialLink.h"

#include <memory>

// The controller as the program builds it, on real time.
struct RealController {
    LinkState state;
    PopupState popupState;
    QtTimerFactory timers;
    ProgramSettings settings;
    TcpSerialLink link{state, timers};
    std::unique_ptr<MainWindow> window;

    explicit RealController(const QStringList& portPaths)
    {
        settings.portPaths = portPaths;
        // Nothing a test does leaves this machine.
        settings.broadcastAddress = QStringLiteral("127.255.255.255");
        link.SetExtraPortPaths(portPaths);
        link.SetBroadcastAddress(settings.broadcastAddress);
        window = std::make_unique<MainWindow>(link, popupState, timers, settings);
    }
    GeneralPage& General() { return window->General(); }
    MatrixPage& Matrix() { return window->Matrix(); }
};
