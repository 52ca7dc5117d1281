#pragma once

#include "FakeLink.h"
#include "MainWindow.h"
#include "PageFixture.h"
#include "ProgramSettings.h"
#include "VirtualClock.h"

// The main window on virtual time with a fake link, as the page tests use it.
struct ShellFixture {
    ShellFixture() = default;
    explicit ShellFixture(ProgramSettings initial) : settings(std::move(initial)) {}

    VirtualClock clock;
    PopupState popupState;
    ProgramSettings settings;
    FakeLink link{clock};
    const LinkState& state = link.State();
    MainWindow window{link, popupState, clock, settings};

    ShellPopups& popups() { return window.Popups(); }
    bool messageShown() { return popups().Message().isVisible(); }
    QString messageText() { return popups().Message().LabelText(); }

    // A TCP link that the General page has connected.
    void ConnectTcp(const QString& ip = QStringLiteral("127.0.0.1"))
    {
        link.ConnectAsOperator(Transport::Tcp, ip);
    }
};
