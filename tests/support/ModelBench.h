#pragma once

#include "HeadlessNotices.h"
#include "LinkEngine.h"
#include "ModelLink.h"
#include "SilentNotices.h"

#include <QCoreApplication>

// The device model behind a fake link, and notices shown nowhere, on
// virtual time: what the core tests run their engines against. The notices
// close on the window's times, or at once as in a program without a display.
struct ModelBench {
    enum class Messages { WindowTimes, Headless };

    VirtualClock clock;
    ProgramSettings settings;
    MatrixModel model{MacAddress{2, 0x4D, 0x58, 0x53, 0, 1}, Ipv4Address{127, 0, 0, 1}};
    ModelLink link;
    SilentNotices notices{clock};
    HeadlessNotices headless{clock};
    EngineContext context;

    explicit ModelBench(LineFault fault = LineFault::None,
                        Messages messages = Messages::WindowTimes)
        : link(clock, model, fault), context{link,
                                             messages == Messages::Headless
                                                 ? static_cast<Notices&>(headless)
                                                 : notices,
                                             clock, settings}
    {
    }

    // Connected as the operator connects, over `transport`.
    void Connect(Transport transport)
    {
        link.ConnectAsOperator(transport, transport == Transport::Tcp ? QStringLiteral("127.0.0.1")
                                                                      : QStringLiteral("ttyUSB0"));
    }
    // `engine` takes what the matrix says.
    void Receive(LinkEngine& engine) { link.SetReceiver(&engine); }
    // Moves time on to `endMs` in steps, handing out posted calls between.
    void RunUntil(std::int64_t endMs)
    {
        while (clock.Now() < endMs) {
            clock.Advance(50);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        }
    }
};
