/*
 * Drives the general page's network controls through a fake link and a manual clock. The tests
 * click the search and config buttons, feed datagrams on the search and net-config ports, and
 * check the matrix list, the shared state, the config dialog and the config popup. NetworkFixture
 * builds on ShellFixture: it puts the page in TCP mode and adds helpers that read the list, filter
 * recorded broadcasts by port and run one successful search. Timers move only through
 * clock.Advance, and queued events run only when DeliverPosted is called, so the tests step time
 * and event delivery explicitly.
 */
#include "../support/HexFrames.h"
#include "../support/ShellFixture.h"

#include "GeneralPage.h"
#include "LampLabel.h"
#include "NetConfigDialog.h"
#include "SkinButton.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Builds a well-formed search answer that announces `mac` at `ip`, as the bytes a matrix would
// send to the search port.
QByteArray AnswerOf(const MacAddress& mac, const Ipv4Address& ip)
{
    return AsByteView(EncodeSearchAnswer({mac, ip})).toByteArray();
}

// The matrix's answer to `request`: the same datagram with byte 74 = `status`.
QByteArray Accepted(QByteArray request, int status = 0x00)
{
    // Only the status byte changes, so the answer still carries the request's MAC and addresses
    // and is matched to it.
    request[74] = char(status);
    // SealNetConfig works on a byte vector, so the datagram is copied out and back around the
    // sealing.
    auto bytes = std::vector<std::uint8_t>(request.begin(), request.end());
    // Recomputes the trailer after the status change, which makes the answer well formed.
    SealNetConfig(bytes);
    return AsByteView(bytes).toByteArray();
}

const MacAddress kFirst{0x02, 0x4D, 0x58, 0x53, 0x00, 0x01};
// The first byte is 0x61, the same as the search request, so the list test shows that an answer is
// not refused for that byte alone.
const MacAddress kSecond{0x61, 0x4D, 0x58, 0x53, 0x00, 0x02}; // starts with the request byte

struct NetworkFixture : ShellFixture {
    // Bound to the window's page when the fixture is built, before the constructor body clicks
    // anything on it.
    GeneralPage& page = window.General();

    NetworkFixture()
    {
        settings.broadcastAddress = QStringLiteral("127.255.255.255");
        // Search and config are enabled only in TCP mode, so every test starts there.
        QTest::mouseClick(&page.TcpModeRadio(), Qt::LeftButton);
    }
    QStringList Items() const
    {
        QStringList items;
        for (int i = 0; i < page.MatrixIpList().count(); ++i)
            items << page.MatrixIpList().itemText(i);
        return items;
    }
    // Returns the payloads broadcast to `port` in the order the link recorded them, so index 0 is
    // the first request.
    QList<QByteArray> Broadcasts(quint16 port) const
    {
        QList<QByteArray> sent;
        for (const auto& [to, bytes] : link.broadcasts) {
            if (to == port)
                sent << bytes;
        }
        return sent;
    }
    // A search that found the first matrix at 127.0.7.1.
    void Find()
    {
        QTest::mouseClick(&page.SearchButton(), Qt::LeftButton);
        link.FeedDatagram(kSearchPort, AnswerOf(kFirst, {127, 0, 7, 1}));
        // Runs the events the answer posted, so the state is updated before the caller goes on.
        DeliverPosted();
    }
    NetConfigDialog& OpenConfig()
    {
        QTest::mouseClick(&page.ConfigButton(), Qt::LeftButton);
        // Dereferenced without a check; the click is expected to have created the dialog.
        return *page.ConfigDialog();
    }
};

} // namespace

class TestNetworkPage : public QObject {
    Q_OBJECT
private slots:
    void searchListsTheAnswersInArrivalOrder()
    {
        NetworkFixture f;
        f.ConnectTcp();
        QTest::mouseClick(&f.page.SearchButton(), Qt::LeftButton);
        // The search request is the single byte 0x61.
        QCOMPARE(f.Broadcasts(kSearchPort), QList<QByteArray>{Hex("61")});
        // The search drops the TCP link first.
        QVERIFY(!f.state.tcpLinkOpen);
        QVERIFY(!f.state.sockConnected);

        // The echo of the request is not taken as an answer.
        f.link.FeedDatagram(kSearchPort, Hex("61")); // the request, coming back
        f.link.FeedDatagram(kSearchPort, AnswerOf(kFirst, {127, 0, 7, 1}));
        f.link.FeedDatagram(kSearchPort, AnswerOf(kSecond, {127, 0, 7, 2}));
        // A repeat of an address already listed adds no entry.
        f.link.FeedDatagram(kSearchPort, AnswerOf(kFirst, {127, 0, 7, 1})); // again
        // An answer cut to 54 bytes is refused.
        f.link.FeedDatagram(kSearchPort, AnswerOf(kFirst, {127, 0, 7, 3}).left(54));
        QCOMPARE(f.Items(), (QStringList{"127.0.7.1", "127.0.7.2"}));
        // The first answer becomes current without the user choosing it.
        QCOMPARE(f.page.MatrixIpList().currentIndex(), 0);
        QCOMPARE(f.state.matrixIp, QStringLiteral("127.0.7.1"));
        QCOMPARE(f.state.matrixMac, QStringLiteral("024D58530001"));

        // Choosing another entry makes it current.
        f.page.MatrixIpList().setCurrentIndex(1);
        // Setting the index alone is not enough; the page reacts to the activated signal.
        emit f.page.MatrixIpList().activated(1);
        QCOMPARE(f.state.matrixIp, QStringLiteral("127.0.7.2"));
        QCOMPARE(f.state.matrixMac, QStringLiteral("614D58530002"));

        // A new search starts a new list.
        QTest::mouseClick(&f.page.SearchButton(), Qt::LeftButton);
        // The list is cleared as soon as the button is clicked, before any answer arrives.
        QVERIFY(f.Items().isEmpty());
    }

    void searchButtonsWorkInTcpModeOnly()
    {
        NetworkFixture f;
        QVERIFY(f.page.SearchButton().isEnabled());
        QVERIFY(f.page.ConfigButton().isEnabled());
        QTest::mouseClick(&f.page.ComModeRadio(), Qt::LeftButton);
        QVERIFY(!f.page.SearchButton().isEnabled());
        QVERIFY(!f.page.ConfigButton().isEnabled());
    }

    void searchWithoutASocketSaysSo()
    {
        NetworkFixture f;
        f.link.udpRefused = true;
        QTest::mouseClick(&f.page.SearchButton(), Qt::LeftButton);
        QCOMPARE(f.messageText(), QStringLiteral("Search failed"));
        // The message lasts at most 1500 ms.
        f.clock.Advance(1500);
        QVERIFY(!f.messageShown());
    }

    void dialogShowsTheCurrentMatrix()
    {
        NetworkFixture f;
        f.Find();
        NetConfigDialog& dialog = f.OpenConfig();
        QVERIFY(dialog.isVisible());
        // Auto IP is the default choice, and it keeps the octets read-only.
        QVERIFY(dialog.AutoIp().isChecked());
        const QStringList octets{"127", "0", "7", "1"};
        const QStringList mac{"02", "4D", "58", "53", "00", "01"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(dialog.Octet(i).text(), octets[i]);
            QVERIFY(!dialog.Octet(i).isEnabled());
        }
        for (int i = 0; i < 6; ++i)
            QCOMPARE(dialog.MacField(i).text(), mac[i]);
        QTest::mouseClick(&dialog.StaticIp(), Qt::LeftButton);
        QVERIFY(dialog.Octet(0).isEnabled());
        QTest::mouseClick(&dialog.CancelButton(), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        // Cancel broadcasts nothing on the net-config port.
        QVERIFY(f.Broadcasts(kNetConfigPort).isEmpty());
        // Shown again: the same dialog, with the choice as it was left.
        QCOMPARE(&f.OpenConfig(), &dialog);
        QVERIFY(dialog.StaticIp().isChecked());
        QTest::mouseClick(&dialog.CloseButton(), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    }

    void refusedFieldsSendNothing_data()
    {
        QTest::addColumn<int>("field"); // octet 0..3, MAC 4..9
        QTest::addColumn<QString>("value");
        QTest::newRow("empty octet") << 2 << "";
        QTest::newRow("octet 300") << 0 << "300";
        QTest::newRow("broadcast address") << 3 << "255";
        QTest::newRow("MAC field with one digit") << 7 << "5";
        QTest::newRow("MAC field not hex") << 9 << "XY";
    }
    void refusedFieldsSendNothing()
    {
        QFETCH(int, field);
        QFETCH(QString, value);
        NetworkFixture f;
        f.Find();
        NetConfigDialog& dialog = f.OpenConfig();
        QTest::mouseClick(&dialog.StaticIp(), Qt::LeftButton);
        (field < 4 ? dialog.Octet(field) : dialog.MacField(field - 4)).setText(value);
        QTest::mouseClick(&dialog.OkButton(), Qt::LeftButton);
        // A refused field keeps the dialog open with a problem text.
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.Problem().isEmpty());
        QVERIFY(f.Broadcasts(kNetConfigPort).isEmpty());
        // Runs any posted events, so a popup queued by the rejection would show up here.
        DeliverPosted();
        QVERIFY(!f.popups().Config().isVisible());
    }

    void configurationNeedsASearchFirst()
    {
        NetworkFixture f;
        NetConfigDialog& dialog = f.OpenConfig();
        QTest::mouseClick(&dialog.OkButton(), Qt::LeftButton);
        // With no matrix found, OK names the search in its problem text instead of sending.
        QVERIFY(dialog.Problem().contains(QStringLiteral("Search")));
        QVERIFY(f.Broadcasts(kNetConfigPort).isEmpty());
    }

    // Accepted: the success text, 2 s later the search, and the dialog
    // closes as soon as the matrix answers it.
    void acceptedConfigurationIsFollowedByASearch()
    {
        NetworkFixture f;
        f.Find();
        NetConfigDialog& dialog = f.OpenConfig();
        QTest::mouseClick(&dialog.StaticIp(), Qt::LeftButton);
        dialog.Octet(3).setText(QStringLiteral("9"));
        QTest::mouseClick(&dialog.OkButton(), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        const QList<QByteArray> sent = f.Broadcasts(kNetConfigPort);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].left(19), Hex("02 4D 58 53 00 01 7F 00 07 09 7F 00 07 01 FF FF FF 00 00"));
        DeliverPosted();
        auto& config = f.popups().Config();
        QVERIFY(config.isVisible());
        QCOMPARE(config.LabelText(), QStringLiteral("Configuring . . ."));

        // The request coming back, and another matrix's acceptance, count for nothing.
        f.link.FeedDatagram(kNetConfigPort, sent[0]);
        // Acceptance for a MAC whose last byte is 0x09, not kFirst's 0x01. It is sealed again
        // after the change, so only the MAC differs from a valid acceptance.
        QByteArray other = Accepted(sent[0]);
        other[5] = 0x09;
        other = Accepted(other);
        f.link.FeedDatagram(kNetConfigPort, other);
        DeliverPosted();
        QCOMPARE(config.LabelText(), QStringLiteral("Configuring . . ."));

        f.clock.Advance(1000);
        f.link.FeedDatagram(kNetConfigPort, Accepted(sent[0]));
        DeliverPosted();
        QCOMPARE(config.LabelText(),
                 QStringLiteral("Matrix configuration completed successfully!"));
        // Traced timeline: the success text holds for 2000 ms, then the searching text shows, and
        // 500 ms later the second search request goes out.
        f.clock.Advance(2000);
        QCOMPARE(config.LabelText(), QStringLiteral("Searching Matrix IP . . ."));
        f.clock.Advance(500);
        QCOMPARE(f.Broadcasts(kSearchPort).size(), 2);
        f.clock.Advance(1000);
        // Arrives 1000 ms into the search, within its 5000 ms wait. The new address replaces the
        // old list entirely.
        f.link.FeedDatagram(kSearchPort, AnswerOf(kFirst, {127, 0, 7, 9}));
        DeliverPosted();
        QVERIFY(!config.isVisible());
        QCOMPARE(f.Items(), QStringList{"127.0.7.9"});
        QCOMPARE(f.state.matrixIp, QStringLiteral("127.0.7.9"));
    }

    void unansweredConfigurationFails()
    {
        NetworkFixture f;
        f.Find();
        QTest::mouseClick(&f.OpenConfig().OkButton(), Qt::LeftButton);
        DeliverPosted();
        auto& config = f.popups().Config();
        // The wait for an answer is exactly 10000 ms: at 9999 ms it is still configuring, and at
        // 10000 ms it fails.
        f.clock.Advance(9999);
        QVERIFY(config.LabelText().startsWith(QStringLiteral("Configuring")));
        f.clock.Advance(1);
        QCOMPARE(config.LabelText(), QStringLiteral("configure failed!"));
        // The failure text holds for 2000 ms before the popup closes.
        f.clock.Advance(2000);
        QVERIFY(!config.isVisible());
    }

    void answerIsJudgedOnByte74Alone_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("trailer"); // -1: the sum of bytes 0..74
        QTest::addColumn<bool>("accepted");
        QTest::newRow("sealed") << 0x00 << -1 << true;
        QTest::newRow("byte 75 left zero") << 0x00 << 0x00 << true;
        QTest::newRow("byte 75 anything") << 0x00 << 0x5A << true;
        QTest::newRow("byte 74 not zero") << 0x01 << -1 << false;
    }
    void answerIsJudgedOnByte74Alone()
    {
        QFETCH(int, status);
        QFETCH(int, trailer);
        QFETCH(bool, accepted);
        NetworkFixture f;
        f.Find();
        QTest::mouseClick(&f.OpenConfig().OkButton(), Qt::LeftButton);
        DeliverPosted();
        // Answers the first request with the row's status byte and a freshly sealed trailer.
        QByteArray answer = Accepted(f.Broadcasts(kNetConfigPort)[0], status);
        if (trailer >= 0)
            answer[75] = char(trailer);
        f.link.FeedDatagram(kNetConfigPort, answer);
        DeliverPosted();
        // A rejected answer changes nothing by itself; the failure appears only when the 10000 ms
        // timeout expires.
        if (!accepted)
            f.clock.Advance(10000);
        QCOMPARE(f.popups().Config().LabelText(),
                 accepted ? QStringLiteral("Matrix configuration completed successfully!")
                          : QStringLiteral("configure failed!"));
    }

    void searchKeepsTheFirst256MatricesAtPossibleAddresses()
    {
        NetworkFixture f;
        QTest::mouseClick(&f.page.SearchButton(), Qt::LeftButton);
        for (const Ipv4Address& impossible :
             {Ipv4Address{0, 0, 0, 0}, Ipv4Address{0, 1, 2, 3}, Ipv4Address{255, 255, 255, 255},
              Ipv4Address{224, 0, 0, 1}, Ipv4Address{239, 1, 1, 1}})
            f.link.FeedDatagram(kSearchPort, AnswerOf({0x02, 0, 0, 0, 0, 0x01}, impossible));
        QVERIFY(f.Items().isEmpty());
        for (int k = 0; k < 300; ++k)
            f.link.FeedDatagram(kSearchPort,
                                AnswerOf({0x02, 0, 0, 0, std::uint8_t(k >> 8), std::uint8_t(k)},
                                         {10, 0, std::uint8_t(k >> 8), std::uint8_t(k)}));
        QCOMPARE(f.Items().size(), 256);
        QCOMPARE(f.Items().first(), QStringLiteral("10.0.0.0"));
        QCOMPARE(f.Items().last(), QStringLiteral("10.0.0.255"));
        QCOMPARE(f.state.matrixIp, QStringLiteral("10.0.0.0"));
        // A new search starts a new list.
        QTest::mouseClick(&f.page.SearchButton(), Qt::LeftButton);
        // After the list was full, a new search accepts answers again.
        f.link.FeedDatagram(kSearchPort, AnswerOf(kFirst, {127, 0, 7, 1}));
        QCOMPARE(f.Items(), QStringList{"127.0.7.1"});
    }

    void acceptedButNotFoundAgain()
    {
        NetworkFixture f;
        f.Find();
        QTest::mouseClick(&f.OpenConfig().OkButton(), Qt::LeftButton);
        DeliverPosted();
        f.link.FeedDatagram(kNetConfigPort, Accepted(f.Broadcasts(kNetConfigPort)[0]));
        DeliverPosted();
        auto& config = f.popups().Config();
        // 2000 ms of success text, 500 ms to the search, then the 5000 ms search wait expiring
        // with no answer.
        f.clock.Advance(2000 + 500 + 5000);
        QCOMPARE(config.LabelText(), QStringLiteral("Search Matrix IP failed!"));
        // The search failure text holds for 500 ms.
        f.clock.Advance(500);
        QVERIFY(!config.isVisible());
    }
};

// Q_OBJECT in a .cpp file needs the generated moc code included at the end.
QTEST_MAIN(TestNetworkPage)
#include "tst_network_page.moc"
