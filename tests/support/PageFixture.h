#pragma once

#include "FakeLink.h"
#include "LinkEngine.h"
#include "MessageTimes.h"
#include "NoticeTexts.h"
#include "ProgramSettings.h"
#include "ShellPopups.h"
#include "VirtualClock.h"

#include <QCoreApplication>
#include <QTest>

// What a page needs, on virtual time with a fake link, without the main window.
struct PageFixture {
    PageFixture()
    {
        popups.OnExplanation(
            [this](const QString& reason, LinkNeed need) { reasons << ReasonText(reason, need); });
    }

    VirtualClock clock;
    PopupState popupState;
    ProgramSettings settings;
    FakeLink link{clock};
    const LinkState& state = link.State();
    ShellPopups popups{popupState, clock, nullptr};
    EngineContext context{link, popups, clock, settings};
    // The reasons given beside the popups, in order.
    QStringList reasons;

    bool messageShown() { return popups.Message().isVisible(); }
    QString messageText() { return popups.Message().LabelText(); }

    // A link the operator has connected, of the kind given.
    void ConnectLink(Transport transport)
    {
        link.ConnectAsOperator(transport, transport == Transport::Tcp ? QStringLiteral("127.0.0.1")
                                                                      : QStringLiteral("ttyUSB0"));
    }
    // Bytes from the matrix on the link in use.
    void Feed(const QByteArray& bytes)
    {
        if (state.IsTcp())
            link.FeedTcp(bytes);
        else
            link.FeedSerial(bytes);
    }
    // The standby notice shows for its 2.5 s and closes; in the 20 s after,
    // nothing more is sent and nothing shows.
    void ExpectStandbyNoticeAlone()
    {
        QCOMPARE(messageText(), QStringLiteral("Matrix is in standby mode!"));
        const auto sent = link.sent.size();
        clock.Advance(MessageTimes::kLongMs - 1);
        QVERIFY(messageShown());
        clock.Advance(1);
        QVERIFY(!messageShown());
        clock.Advance(20000);
        QCOMPARE(link.sent.size(), sent);
        QVERIFY(!messageShown());
    }
    // Everything sent, in order.
    QList<QByteArray> Sent() const
    {
        QList<QByteArray> frames;
        for (const auto& each : link.sent)
            frames << each.bytes;
        return frames;
    }
};

// Delivers what was posted (queued calls), as the event loop would next.
inline void DeliverPosted()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

Q_DECLARE_METATYPE(Transport)

// The column and rows of a test that runs over both links.
inline void AddTransports()
{
    QTest::addColumn<Transport>("transport");
    QTest::newRow("TCP") << Transport::Tcp;
    QTest::newRow("serial") << Transport::Serial;
}

// The same, with the message each link shows when it is down.
inline void AddTransportsWithLinkMessage()
{
    QTest::addColumn<Transport>("transport");
    QTest::addColumn<QString>("message");
    QTest::newRow("TCP") << Transport::Tcp << "Connect to Matrix failed!";
    QTest::newRow("serial") << Transport::Serial << "Open COM failed!";
}
