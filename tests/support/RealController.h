#pragma once

#include "SimProcess.h"

#include "GeneralPage.h"
#include "LampLabel.h"
#include "Link.h"
#include "MainWindow.h"
#include "MatrixPage.h"
#include "QtTimerHost.h"
#include "SystemTransports.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

// The controller as the program builds it, on real time.
struct RealController {
    PopupState popupState;
    QtTimerFactory timers;
    ProgramSettings settings;
    Link link{timers, CreateSystemTransports};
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
    // Connects as an operator does on the General page: over the serial port
    // `tty`, or over TCP to `address`.
    bool Connect(bool serial, const QString& tty, const QString& address)
    {
        GeneralPage& general = General();
        if (serial) {
            general.Engine().ScanComPorts();
            general.PortList().setCurrentIndex(general.PortList().findText(tty));
            QTest::mouseClick(&general.ComButton(), Qt::LeftButton);
            return general.ComLamp().IsLit();
        }
        QTest::mouseClick(&general.TcpModeRadio(), Qt::LeftButton);
        general.MatrixIpList().setEditText(address);
        QTest::mouseClick(&general.TcpButton(), Qt::LeftButton);
        return QTest::qWaitFor([&] { return general.TcpLamp().IsLit(); }, 5000);
    }
    MatrixPage& Matrix() { return window->Matrix(); }
};
