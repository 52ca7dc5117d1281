/*
 * Unit tests of the EDID page and its engine on a fixture link with a fake clock. Frames the page
 * sends are read through Sent(), and replies are pushed in with Feed(). Set, copy and download
 * each send a preparation frame first, send their command only after the go-ahead reply, and on
 * success query the input's status about 1500 ms after the message. Timers are driven by
 * clock.Advance, which makes the tests able to check resends after 5000 ms, time-outs after 10000
 * ms, the 200 ms wait before a download block and that nothing further is sent later. Other tests
 * cover the serial link's setting query, standby, status labels and the file checks.
 */
#include "../support/EdidBytes.h"
#include "../support/HexFrames.h"
#include "../support/OddFiles.h"
#include "../support/PageFixture.h"
#include "EngineAccess.h"

#include "EdidPage.h"
#include "MatrixStore.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds a request frame of the EDID layout from its bytes 2 to 6.
QByteArray Edid(std::initializer_list<int> bytes2to6)
{
    return BytesOf(BuildFrame(FrameLayout::Edid, bytes2to6));
}
QByteArray Reply(std::initializer_list<int> fromByte2)
{
    return ReplyFrame(fromByte2);
}
// Sent first by set, copy-into-input and download on the TCP link; the command follows only after
// kGoAhead.
const QByteArray kPreparation = Edid({0x03, 0x08, 0xF0, 0x00, 0x00});
// On the serial link this query comes before the preparation.
const QByteArray kSettingQuery = Edid({0x03, 0x0B, 0x00, 0x00, 0x00});
const QByteArray kGoAhead = Reply({0x03, 0x08, 0x00, 0x00, 0x00});
QByteArray StatusQuery(int input)
{
    return Edid({0x01, 0x0C, input, 0x00, 0x00});
}

// A TCP link by default. replyMask is cleared so fed replies reach the engine at once, and the
// engine is made the link's receiver so Feed goes to it.
struct EdidFixture : PageFixture {
    EdidPage page{context};
    EdidEngine& engine = page.Engine();
    QTemporaryDir dir;

    explicit EdidFixture(Transport transport = Transport::Tcp)
    {
        ConnectLink(transport);
        EngineAccess::Edid(engine).replyMask = false;
        link.SetReceiver(&engine);
    }
    void Click(QPushButton& button) { QTest::mouseClick(&button, Qt::LeftButton); }
    // `input` is the index in the set-input list; on a 4x4, index 4 is all inputs.
    void SetMode(int preset, int input)
    {
        page.PresetList().setCurrentIndex(preset);
        page.SetInputList().setCurrentIndex(input);
        Click(page.SetButton());
    }
    QString File(const QString& name, const QByteArray& bytes)
    {
        return WriteFile(dir.filePath(name), bytes);
    }
};

} // namespace

class TestEdidPage : public QObject {
    Q_OBJECT
private slots:
    // Once a matrix's size is known as 8x8, the lists offer its eight inputs
    // and outputs (a choice of all inputs stays all), and the status read
    // covers the eight; a 4x4 shows four.
    void anEightByEightOffersEveryPort()
    {
        // A temporary default fixture (TCP, size not known) hides the sixth status label, so only
        // four inputs show.
        QVERIFY(EdidFixture().page.InputStatus(5).isHidden());
        EdidFixture f(Transport::Serial);
        // Index 4 is "all inputs" on the 4x4 list. After the 8x8 size is applied, the list has 9
        // entries and the choice becomes index 8, still all inputs.
        f.page.SetInputList().setCurrentIndex(4);
        MatrixStore store(MatrixStore::DefaultPath());
        QString problem;
        // The size is stored under the serial link's key; UseKnownSize looks it up for the
        // fixture's link.
        QVERIFY(store.RememberSize(MatrixStore::LinkKey(false, QStringLiteral("ttyUSB0")),
                                   MatrixSize{8, 8}, problem));
        f.page.UseKnownSize();
        QCOMPARE(f.page.SetInputList().count(), 9);
        QCOMPARE(f.page.SetInputList().currentText(), QStringLiteral("All Inputs"));
        QCOMPARE(f.engine.Edid().setInput, 8);
        QCOMPARE(f.page.DownloadInputList().itemText(7), QStringLiteral("IN8"));
        QCOMPARE(f.page.CopyOutputList().itemText(7), QStringLiteral("HDMI OUT H"));
        QVERIFY(!f.page.InputStatus(8).isHidden());
        f.page.ActivatePage();
        // The status chain sends each input's query only after the previous reply, giving exactly
        // eight queries for 8 inputs.
        for (int input = 1; input <= 8; ++input) {
            QCOMPARE(f.Sent().last(), StatusQuery(input));
            f.Feed(Reply({0x01, 0x0C, input, 0x00, 0x00}));
        }
        QCOMPARE(f.Sent().size(), 8);
        QCOMPARE(f.page.InputStatus(8).text(), QStringLiteral("1080i,Stereo Audio 2.0"));
    }

    // Each way of setting an EDID: the preparation, the command, and what
    // its completion shows and reads again.
    void setEdidMode_data()
    {
        QTest::addColumn<int>("preset");
        QTest::addColumn<int>("input"); // 4: all inputs
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("completion");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("statusQuery");
        QTest::newRow("default EDID, all inputs")
            << 15 << 4 << Edid({0x03, 0x09, 0xFE, 0x00, 0x00}) << Reply({0x03, 0x09, 0x00})
            << QString() << StatusQuery(1);
        QTest::newRow("default EDID, IN2")
            << 15 << 1 << Edid({0x03, 0x0A, 0x02, 0x00, 0x00}) << Reply({0x03, 0x0A, 0x02})
            << QString() << StatusQuery(2);
        QTest::newRow("preset 12, IN3")
            << 12 << 2 << Edid({0x03, 0x02, 0x0D, 0xF0, 0x03})
            << Reply({0x03, 0x02, 0x00, 0x00, 0x03}) << "Set successfully!" << StatusQuery(3);
        QTest::newRow("preset 4, all inputs")
            << 3 << 4 << Edid({0x03, 0x01, 0x04, 0xF0, 0x00}) << Reply({0x03, 0x01, 0x00})
            << "Set successfully!" << StatusQuery(1);
    }
    void setEdidMode()
    {
        QFETCH(int, preset);
        QFETCH(int, input);
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, completion);
        QFETCH(QString, message);
        QFETCH(QByteArray, statusQuery);
        EdidFixture f;
        f.SetMode(preset, input);
        // Only the preparation goes out until the go-ahead arrives.
        QCOMPARE(f.Sent(), QList<QByteArray>{kPreparation});
        QCOMPARE(f.popups.Wait().LabelText(), QStringLiteral("Setting . . ."));
        QVERIFY(f.engine.Edid().busy);
        f.Feed(kGoAhead);
        QCOMPARE(f.Sent().last(), command);
        f.Feed(completion);
        QVERIFY(!f.engine.Edid().busy);
        QVERIFY(!f.popups.Wait().isVisible());
        if (message.isEmpty()) {
            QVERIFY(!f.messageShown());
        } else {
            QCOMPARE(f.messageText(), message);
            // Preparation and command so far; the status query waits for the 1500 ms message.
            QCOMPARE(f.Sent().size(), 2); // the status waits for the message
            f.clock.Advance(1500);
        }
        QCOMPARE(f.Sent().last(), statusQuery);
        // Whichever row runs, nothing follows the status query, so exactly three frames were sent.
        f.clock.Advance(20000);
        QCOMPARE(f.Sent().size(), 3);
    }

    void completionForAnotherInputIsNotTaken()
    {
        EdidFixture f;
        f.SetMode(12, 2);
        f.Feed(kGoAhead);
        // This reply differs from the command in its last byte, so it is not taken as the
        // completion and the operation stays busy.
        f.Feed(Reply({0x03, 0x02, 0x00, 0x00, 0x02}));
        QVERIFY(f.engine.Edid().busy);
        QVERIFY(!f.messageShown());
        // One resend at 5000 ms; at 10000 ms the operation times out, having sent the preparation,
        // the command and one resend.
        f.clock.Advance(5000);
        QCOMPARE(f.Sent().last(), Edid({0x03, 0x02, 0x0D, 0xF0, 0x03})); // resent once
        f.clock.Advance(5000);
        QCOMPARE(f.messageText(), QStringLiteral("Time out!"));
        QVERIFY(!f.engine.Edid().busy);
        QCOMPARE(f.Sent().size(), 3);
    }

    // On the serial link the matrix's EDID switch is asked first; 0F ends
    // the operation before anything is written.
    void serialAsksTheEdidSettingFirst()
    {
        EdidFixture f(Transport::Serial);
        f.SetMode(3, 0);
        QCOMPARE(f.Sent(), QList<QByteArray>{kSettingQuery});
        // A 0F setting ends the operation with a message and sends nothing else; the message shows
        // for 2500 ms, still shown at 2499 and gone at 2500.
        f.Feed(Reply({0x03, 0x0B, 0x0F, 0x00}));
        QCOMPARE(f.messageText(), QStringLiteral("Please set the EDID to [1111]!"));
        QVERIFY(!f.engine.Edid().busy);
        QVERIFY(!f.popups.Wait().isVisible());
        f.clock.Advance(2499);
        QVERIFY(f.messageShown());
        f.clock.Advance(1);
        QVERIFY(!f.messageShown());
        QCOMPARE(f.Sent().size(), 1);

        f.SetMode(3, 0);
        // A setting of 00 lets the operation go on to the preparation.
        f.Feed(Reply({0x03, 0x0B, 0x00, 0x00}));
        QCOMPARE(f.Sent().last(), kPreparation);
    }

    // The setting query runs on through a standby notice; the rest stops.
    void standbyLeavesTheSettingQueryRunning()
    {
        EdidFixture f(Transport::Serial);
        f.SetMode(3, 0);
        // The standby reply stops the operation, but the setting query is still resent at 5000 ms,
        // so it appears twice.
        f.Feed(ReplyFrame({0x88, 0x88}));
        QCOMPARE(f.messageText(), QStringLiteral("Matrix is in standby mode!"));
        QVERIFY(!f.engine.Edid().busy);
        f.clock.Advance(5000);
        QCOMPARE(f.Sent(), (QList<QByteArray>{kSettingQuery, kSettingQuery}));
    }

    void copyFromAnOutputWithoutADisplay()
    {
        EdidFixture f;
        // Index 2 gives HDMI OUT C. Copying has no busy state while its query waits, and a reply
        // whose last byte is FF reports no display and sends nothing further.
        f.page.CopyOutputList().setCurrentIndex(2);
        f.Click(f.page.CopyButton());
        QCOMPARE(f.Sent(), QList<QByteArray>{Edid({0x01, 0x05, 0x03, 0x00, 0x00})});
        QCOMPARE(f.popups.Wait().LabelText(), QStringLiteral("Copying . . ."));
        QVERIFY(!f.engine.Edid().busy);
        f.Feed(Reply({0x01, 0x05, 0x03, 0x00, 0xFF}));
        QCOMPARE(f.messageText(), QStringLiteral("HDMI OUT C is not connected!"));
        QVERIFY(!f.engine.Edid().busy);
        QVERIFY(!f.popups.Wait().isVisible());
        f.clock.Advance(20000);
        QCOMPARE(f.Sent().size(), 1);
    }

    void copyToOneInput_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        QTest::newRow("copied") << 0 << "Copy successfully!";
        QTest::newRow("refused") << 1 << "Copy failed!";
    }
    void copyToOneInput()
    {
        QFETCH(int, result);
        QFETCH(QString, message);
        EdidFixture f;
        f.page.CopyOutputList().setCurrentIndex(1);
        f.page.CopyInputList().setCurrentIndex(3);
        f.Click(f.page.CopyButton());
        // A last byte of 01 means a display is present, so the preparation follows. On success the
        // status of the target input (index 3, so input 4) is queried 1500 ms later; on refusal it
        // is not.
        f.Feed(Reply({0x01, 0x05, 0x02, 0x00, 0x01}));
        QCOMPARE(f.Sent().last(), kPreparation);
        QVERIFY(f.engine.Edid().busy);
        f.Feed(kGoAhead);
        QCOMPARE(f.Sent().last(), Edid({0x03, 0x04, 0x02, 0x00, 0x04}));
        f.Feed(Reply({0x03, 0x04, result, 0x00, 0x04}));
        QCOMPARE(f.messageText(), message);
        QVERIFY(!f.engine.Edid().busy);
        f.clock.Advance(1500);
        QCOMPARE(f.Sent().last() == StatusQuery(4), result == 0);
    }

    // A press while an operation runs is refused; if the operation then
    // times out under the notice, the notice closes and no "Time out!" shows.
    void busyRefusesAndATimeOutClosesTheNotice()
    {
        EdidFixture f;
        f.SetMode(3, 4);
        // At 9000 ms one resend (at 5000 ms) has gone out. The second press only shows "Please
        // wait..." and sends nothing.
        f.clock.Advance(9000);
        f.Click(f.page.SetButton());
        QCOMPARE(f.messageText(), QStringLiteral("Please wait..."));
        QCOMPARE(f.Sent(), (QList<QByteArray>{kPreparation, kPreparation}));
        // The time-out at 10000 ms closes the "Please wait..." notice instead of showing "Time
        // out!".
        f.clock.Advance(1000);
        QVERIFY(!f.messageShown());
        QVERIFY(!f.engine.Edid().busy);
    }

    void statusChainNamesWhatEachInputPresents_data()
    {
        // The status byte fed for every input and the label text expected for it.
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("preset 1") << 0 << "1080i,Stereo Audio 2.0";
        QTest::newRow("DVI preset without its blank") << 12 << "DVI 1024X768";
        QTest::newRow("15") << 15 << "Copy HDMI OUT A";
        QTest::newRow("18") << 18 << "Copy HDMI OUT D";
        QTest::newRow("19") << 19 << "User define";
        QTest::newRow("0x80") << 0x80 << "User define";
    }
    void statusChainNamesWhatEachInputPresents()
    {
        QFETCH(int, value);
        QFETCH(QString, text);
        EdidFixture f;
        f.page.ActivatePage();
        for (int input = 1; input <= 4; ++input) {
            QCOMPARE(f.Sent().last(), StatusQuery(input));
            f.Feed(Reply({0x01, 0x0C, input, 0x00, value}));
            QCOMPARE(f.page.InputStatus(input).text(), text);
        }
        QCOMPARE(f.Sent().size(), 4);
        // Unasked, a status reply only updates its label.
        f.Feed(Reply({0x01, 0x0C, 0x01, 0x00, 0x03}));
        QCOMPARE(f.page.InputStatus(1).text(), QStringLiteral("1080p,Stereo Audio 2.0"));
        QCOMPARE(f.Sent().size(), 4);
    }

    void tcpRepliesAreMaskedUntilThePageActs()
    {
        EdidFixture f;
        // Showing the page masks replies again, so a status reply fed before the page sends
        // anything leaves its label empty.
        f.page.OnPageShown(PageId::Edid);
        f.Feed(Reply({0x01, 0x0C, 0x01, 0x00, 0x03}));
        QVERIFY(f.page.InputStatus(1).text().isEmpty());
    }

    // Replies the page is not waiting for move nothing.
    void unsolicitedRepliesChangeNothing()
    {
        EdidFixture f;
        // Go-ahead, completions, block requests and a copy reply, none of them awaited, are fed in
        // turn.
        for (const QByteArray& reply :
             {kGoAhead, Reply({0x03, 0x01, 0x00}), Reply({0x03, 0x03, 0x00}),
              Reply({0x03, 0x06, 0xAA, 0x00}), Reply({0x03, 0x07, 0x00, 0x00, 0x00, 0x01}),
              Reply({0x01, 0x05, 0x01, 0x00, 0x01})})
            f.Feed(reply);
        QVERIFY(f.Sent().isEmpty());
        QVERIFY(!f.messageShown());
        QVERIFY(!f.engine.Edid().busy);
    }

    void fileCheck_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("taken");
        const QByteArray good = MakeEdid(true);
        QTest::newRow("256 bytes with an extension") << good << true;
        QTest::newRow("128 bytes") << MakeEdid(false).left(128) << true;
        QTest::newRow("129 bytes") << MakeEdid(false).left(129) << false;
        QByteArray header = good;
        // Changes a header byte so the header no longer matches.
        header[7] = 0x01;
        QTest::newRow("wrong header") << header << false;
        QByteArray base = good;
        // Changing one byte breaks the base block's checksum.
        base[20] = char(base[20] + 1);
        QTest::newRow("bad base sum") << base << false;
        QByteArray extension = good;
        extension[200] = char(extension[200] + 1);
        QTest::newRow("bad extension sum") << extension << false;
        QByteArray two = good;
        // The extension count rises from 1 to 2 while the checksum byte drops by 1, so the block
        // still sums correctly and only the count is wrong.
        two[126] = 2;
        two[127] = char(two[127] - 1);
        QTest::newRow("extension count 2") << two << false;
        // The base block claims an extension that the 128-byte file does not hold.
        QTest::newRow("128 bytes counting an extension") << good.left(128) << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void fileCheck()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, taken);
        EdidFixture f;
        // A different file is taken first, so a refused file can be seen to leave the earlier
        // image and path in place.
        const QByteArray first = MakeEdid(true, 0x05);
        f.engine.OpenEdidFile(f.File("first.bin", first));
        const QString firstPath = f.page.PathField().text();
        // The file name ends in upper-case ".BIN" and is still accepted.
        f.engine.OpenEdidFile(f.File("next.BIN", file));
        if (!taken) {
            // Refused: the image and path taken before stay.
            QCOMPARE(f.messageText(), QStringLiteral("Please select the correct EDID file!"));
            QCOMPARE(f.page.PathField().text(), firstPath);
            QCOMPARE(AsByteView(f.engine.Edid().edidImage).toByteArray(), first);
            return;
        }
        QVERIFY(!f.messageShown());
        QVERIFY(f.page.PathField().text().endsWith(QStringLiteral("next.BIN")));
        // The whole image is the file's: a 128-byte file leaves zeros behind,
        // never another display's extension.
        QCOMPARE(AsByteView(f.engine.Edid().edidImage).toByteArray(),
                 file + QByteArray(256 - file.size(), '\0'));
    }

    void noFileToReadIsRefusedAtOnce_data() { AddOddFiles(); }
    void noFileToReadIsRefusedAtOnce()
    {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        EdidFixture f;
        // Each odd file kind is refused at once, and the reason is logged with its path and
        // problem.
        const QString path = OddFile(f.dir, kind);
        f.engine.OpenEdidFile(path);
        QCOMPARE(f.messageText(), QStringLiteral("Please select the correct EDID file!"));
        QVERIFY(f.page.PathField().text().isEmpty());
        QCOMPARE(f.reasons,
                 QStringList{QStringLiteral("File rejected: %1: %2").arg(path, problem)});
    }

    void acceptedFileIsDescribed()
    {
        EdidFixture f;
        f.engine.OpenEdidFile(f.File("u2415.bin", MakeEdid(true)));
        QCOMPARE(
            f.page.FileDescription().text(),
            QStringLiteral("DEL A0C5 \"DELL U2415\", 1920×1200 @ 60 Hz, with an extension block"));
        QCOMPARE(f.page.PathField().toolTip(), f.page.FileDescription().text());
    }

    void downloadToAllInputs()
    {
        EdidFixture f;
        const QByteArray file = MakeEdid(true);
        f.engine.OpenEdidFile(f.File("u2415.bin", file));
        f.page.DownloadInputList().setCurrentIndex(4);
        f.Click(f.page.DownloadButton());
        QCOMPARE(f.popups.Wait().LabelText(), QStringLiteral("Downloading . . ."));
        QCOMPARE(f.Sent(), QList<QByteArray>{kPreparation});
        f.Feed(kGoAhead);
        QCOMPARE(f.Sent().last(), Edid({0x03, 0x06, 0xFE, 0xF0, 0x00}));
        f.Feed(Reply({0x03, 0x06, 0xAA, 0x00, 0x00, 0x00}));
        // The reply with AA brings this frame at once; 200 ms later the data block follows: one
        // zero byte, the 256-byte file and 33 zeros, 290 bytes in all.
        QCOMPARE(f.Sent().last(), Hex("A5 5B 03 06 56 00 00 01 00 00 00 00 A0"));
        f.clock.Advance(199);
        QCOMPARE(f.Sent().size(), 3);
        f.clock.Advance(1);
        QCOMPARE(f.Sent().last(), QByteArray(1, '\0') + file + QByteArray(33, '\0'));
        f.Feed(Reply({0x03, 0x06, 0x00, 0x00, 0x00, 0x01}));
        QCOMPARE(f.messageText(), QStringLiteral("Download successfully!"));
        QVERIFY(!f.engine.Edid().busy);
        f.clock.Advance(1500);
        QCOMPARE(f.Sent().last(), StatusQuery(1));
    }

    void downloadResults_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        QTest::newRow("failed") << 0xFF << "Download failed!";
        // A result value other than success or FF ends the download without a message.
        QTest::newRow("other value: no message") << 0x01 << "";
    }
    void downloadResults()
    {
        QFETCH(int, result);
        QFETCH(QString, message);
        EdidFixture f;
        f.engine.OpenEdidFile(f.File("u2415.bin", MakeEdid(false)));
        f.page.DownloadInputList().setCurrentIndex(1);
        f.Click(f.page.DownloadButton());
        f.Feed(kGoAhead);
        // A single input (index 1) uses a different command from all inputs and carries the input
        // number.
        QCOMPARE(f.Sent().last(), Edid({0x03, 0x07, 0x02, 0xF0, 0x00}));
        f.Feed(Reply({0x03, 0x07, 0xAA, 0x00, 0x00, 0x00}));
        f.clock.Advance(200);
        f.Feed(Reply({0x03, 0x07, result, 0x00, 0x00, 0x01}));
        QVERIFY(!f.engine.Edid().busy);
        QVERIFY(!f.popups.Wait().isVisible());
        QCOMPARE(f.messageShown() ? f.messageText() : QString(), message);
    }

    void downloadNeedsAFile()
    {
        EdidFixture f;
        f.Click(f.page.DownloadButton());
        QCOMPARE(f.messageText(), QStringLiteral("Select the file!"));
        QVERIFY(f.Sent().isEmpty());
    }

    // The connection lost when the block is due ends the download at once.
    void lostLinkWhenTheBlockIsDue()
    {
        EdidFixture f;
        f.engine.OpenEdidFile(f.File("u2415.bin", MakeEdid(false)));
        f.Click(f.page.DownloadButton());
        f.Feed(kGoAhead);
        f.Feed(Reply({0x03, 0x07, 0xAA, 0x00, 0x00, 0x00}));
        // The link drops before the 200 ms block timer fires. The download ends with the link
        // message, sent frames stay at three, and nothing is sent later.
        f.link.DropConnection();
        f.clock.Advance(200);
        QCOMPARE(f.messageText(), QStringLiteral("Connect to Matrix failed!"));
        QVERIFY(!f.engine.Edid().busy);
        QVERIFY(!f.popups.Wait().isVisible());
        QCOMPARE(f.Sent().size(), 3);
        f.clock.Advance(20000);
        QCOMPARE(f.Sent().size(), 3);
    }

    void linkDownRefusesEveryOperation()
    {
        EdidFixture f;
        // With the TCP link closed, each of the three buttons only shows the link message, and no
        // frame is sent.
        f.link.CloseTcp();
        for (QPushButton* button :
             {&f.page.SetButton(), &f.page.CopyButton(), &f.page.DownloadButton()}) {
            f.Click(*button);
            QCOMPARE(f.messageText(), QStringLiteral("Connect to Matrix failed!"));
            f.clock.Advance(1500);
        }
        QVERIFY(f.Sent().isEmpty());
    }
};

QTEST_MAIN(TestEdidPage)
#include "tst_edid_page.moc"
