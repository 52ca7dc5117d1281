/*
 * Checks that each of four page engines gets frames from the link only when it is the link's
 * receiver, when the bytes come in on the selected transport, and when its own gate allows them.
 * Each row builds all four engines wrapped in Recording and makes one of them the receiver. It
 * then sets the gates from pageCondition and feeds one fixed byte sequence over TCP or serial. The
 * row passes when the receiver's list holds the expected frames and the other three lists stay
 * empty. The sequence mixes a stray byte, two frames in one read and a frame split over two reads,
 * so every passing row also exercises framing.
 */
#include "../support/HexFrames.h"
#include "../support/PageFixture.h"
#include "EngineAccess.h"
#include "LinkPage.h"

#include "DeviceEngine.h"
#include "EdidEngine.h"
#include "FirmwareEngine.h"
#include "RoutingEngine.h"

#include <QTest>

#include <array>

namespace {

// A page that records the frames its receive path hands on.
template <typename Engine> class Recording : public Engine {
public:
    using Engine::Engine;
    // Filled in arrival order by HandleFrame. The test compares it with kReply followed by kOther.
    QList<QByteArray> frames;

protected:
    // A frame is counted only if the engine's receive path hands it to this hook. The frame's
    // bytes are stored, not the frame, so they compare directly with the Hex constants.
    void HandleFrame(const CommandFrame& frame) override { frames << BytesOf(frame); }
};

const QByteArray kReply = Hex("A5 5B 02 01 01 00 03 00 00 00 00 00 F7");
const QByteArray kOther = Hex("A5 5B 01 0A 00 00 00 00 00 00 00 00 F5");

// Chooses the feed the bytes take, apart from the transport that is selected, so rows can send
// bytes on the transport that is not selected.
enum class Via { Tcp, Serial };

} // namespace

Q_DECLARE_METATYPE(Via)
Q_DECLARE_METATYPE(PageId)

class TestReceivePaths : public QObject {
    Q_OBJECT
private slots:
    void pagesTakeFramesOnlyUnderTheirConditions_data()
    {
        QTest::addColumn<PageId>("page");
        QTest::addColumn<Transport>("transport");
        QTest::addColumn<Via>("via");
        QTest::addColumn<bool>("pageCondition"); // shown / matrixRxEnabled / EDID unmasked
        QTest::addColumn<int>("frames");
        QTest::newRow("General, TCP, shown")
            << PageId::General << Transport::Tcp << Via::Tcp << true << 2;
        QTest::newRow("General, TCP, not shown")
            << PageId::General << Transport::Tcp << Via::Tcp << false << 0;
        QTest::newRow("General, serial")
            << PageId::General << Transport::Serial << Via::Serial << true << 2;
        // Serial bytes that arrive while TCP is selected reach no page.
        QTest::newRow("General, serial bytes in TCP mode")
            << PageId::General << Transport::Tcp << Via::Serial << true << 0;
        QTest::newRow("Matrix, TCP, enabled")
            << PageId::Matrix << Transport::Tcp << Via::Tcp << true << 2;
        QTest::newRow("Matrix, TCP, not enabled")
            << PageId::Matrix << Transport::Tcp << Via::Tcp << false << 0;
        // The condition is false here and two frames are still expected, so the matrix receive
        // flag does not hold back serial bytes.
        QTest::newRow("Matrix, serial")
            << PageId::Matrix << Transport::Serial << Via::Serial << false << 2;
        QTest::newRow("Upgrade, TCP") << PageId::Upgrade << Transport::Tcp << Via::Tcp << true << 2;
        // The Upgrade page ignores pageCondition. What decides its rows is whether the feed
        // matches the selected transport.
        QTest::newRow("Upgrade, TCP bytes in serial mode")
            << PageId::Upgrade << Transport::Serial << Via::Tcp << true << 0;
        QTest::newRow("Upgrade, serial bytes in TCP mode")
            << PageId::Upgrade << Transport::Tcp << Via::Serial << true << 0;
        QTest::newRow("EDID, TCP") << PageId::Edid << Transport::Tcp << Via::Tcp << true << 2;
        QTest::newRow("EDID, TCP, masked")
            << PageId::Edid << Transport::Tcp << Via::Tcp << false << 0;
        QTest::newRow("EDID, serial")
            << PageId::Edid << Transport::Serial << Via::Serial << true << 2;
    }
    void pagesTakeFramesOnlyUnderTheirConditions()
    {
        QFETCH(PageId, page);
        QFETCH(Transport, transport);
        QFETCH(Via, via);
        QFETCH(bool, pageCondition);
        QFETCH(int, frames);
        PageFixture f;
        f.link.SelectTransport(transport);
        Recording<DeviceEngine> general(f.context);
        // General's condition goes in through TakeTcpBytes. The Matrix and EDID conditions are
        // written directly through EngineAccess below.
        general.TakeTcpBytes(pageCondition);
        Recording<EdidEngine> edid(f.context);
        Recording<RoutingEngine> matrix(f.context);
        Recording<FirmwareEngine> upgrade(f.context);
        EngineAccess::MatrixRx(matrix) = pageCondition;
        // A set reply mask blocks EDID replies, so the mask is the inverse of the condition.
        EngineAccess::Edid(edid).replyMask = !pageCondition;
        // The order is General, EDID, Matrix, Upgrade. Because the next line indexes with page -
        // 1, these PageId values must be 1 to 4 in exactly this order.
        const std::array<std::pair<LinkEngine*, QList<QByteArray>*>, 4> pages{
            {{&general, &general.frames},
             {&edid, &edid.frames},
             {&matrix, &matrix.frames},
             {&upgrade, &upgrade.frames}}};
        const auto [shown, received] = pages[static_cast<std::size_t>(page) - 1];
        // Only the engine named here should get frames. The loop at the end checks that the other
        // three got none.
        f.link.SetReceiver(shown);
        auto feed = [&](const QByteArray& bytes) {
            if (via == Via::Tcp)
                f.link.FeedTcp(bytes);
            else
                f.link.FeedSerial(bytes);
        };
        // Two frames in one read with a stray byte before them, then a split frame.
        feed(Hex("00") + kReply + kOther.left(7));
        // After the first feed, kOther still lacks its last 6 bytes. This read completes the
        // 13-byte frame.
        feed(kOther.mid(7));
        QCOMPARE(received->size(), frames);
        if (frames == 2)
            QCOMPARE(*received, (QList<QByteArray>{kReply, kOther}));
        // Pointer identity picks out the receiver's list, so only the lists of the engines that
        // are not receivers must be empty.
        for (auto* other : {&general.frames, &edid.frames, &matrix.frames, &upgrade.frames}) {
            if (other != received)
                QVERIFY(other->isEmpty());
        }
    }
};

QTEST_MAIN(TestReceivePaths)
#include "tst_receive_paths.moc"
