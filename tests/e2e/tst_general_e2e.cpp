/*
 * Checks the General page's beep box, port status lines, factory reset and standby message against
 * a simulator, over serial or TCP as the data row chooses. OtherPort opens the simulator's other
 * link and sends single queries there, so the test reads the matrix's state without traffic on the
 * controller's link. The steps run in one order: connect, toggle beep, refresh status twice around
 * simulator changes, cancel and then confirm a factory reset, and put the simulator in standby.
 */
#include "../support/EventBound.h"
#include "../support/HexFrames.h"
#include "../support/RawPeers.h"
#include "../support/RealController.h"

#include "LampLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The matrix as seen from its other port: the test asks the simulator what
// it holds there, without disturbing the controller's link.
struct OtherPort {
    // Chooses which of tcp or line Ask uses.
    bool serial;
    RawTcp tcp;
    std::unique_ptr<RawSerial> line;

    OtherPort(bool useSerial, const QString& address, const QString& tty) : serial(useSerial)
    {
        // A RawSerial is made only in the serial case, so line is null on the TCP path.
        if (serial)
            line = std::make_unique<RawSerial>(tty);
        else
            tcp.Connect(address);
    }
    // Byte 6 of the reply to the command with bytes 2 to 4 given.
    int Ask(int group, int command, int parameter)
    {
        const QByteArray query =
            BytesOf(BuildFrame(FrameLayout::General, {group, command, parameter}));
        QByteArray reply;
        if (serial) {
            line->Write(query);
            reply = line->Read(13);
        } else {
            reply = tcp.Exchange(query);
        }
        // Any reply that is not 13 bytes gives -1. The byte is read unsigned, so 0xFF compares as
        // 255 and not as -1.
        return reply.size() == 13 ? static_cast<std::uint8_t>(reply[6]) : -1;
    }
};

} // namespace

class TestGeneralEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void statusBeepResetAndStandby_data() { AddSimulatorLinks(); }
    void statusBeepResetAndStandby()
    {
        QFETCH(bool, serial);
        PtySim bench({"--fault", "input 2 off", "--fault", "route 4 1"});
        SimProcess& sim = bench.sim;
        const QString& tty = bench.tty;
        QVERIFY(sim.Started());
        RealController controller({tty});
        GeneralPage& page = controller.General();
        if (serial) {
            page.Engine().ScanComPorts();
            // The scan must select the simulator's pty by itself; no index is set here.
            QCOMPARE(page.PortList().currentText(), tty);
            QTest::mouseClick(&page.ComButton(), Qt::LeftButton);
        } else {
            QTest::mouseClick(&page.TcpModeRadio(), Qt::LeftButton);
            page.MatrixIpList().setEditText(sim.Address());
            QTest::mouseClick(&page.TcpButton(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(page.TcpLamp().IsLit(), kEventBoundMs);
        }
        // Opened after the controller connects, on the link the controller does not use.
        OtherPort other(!serial, sim.Address(), tty);

        // The box follows the matrix's beep: read after connecting, and
        // changed by the matrix's acknowledgement of a click.
        QTRY_VERIFY_WITH_TIMEOUT(page.BeepBox().isChecked(), kEventBoundMs);
        QTest::mouseClick(&page.BeepBox(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page.BeepBox().isChecked(), kEventBoundMs);
        // The other port sees the change: the beep query's byte 6 is 0xFF after beep is turned off
        // and 0x00 after the reset below.
        QCOMPARE(other.Ask(0x01, 0x0B, 0x00), 0xFF);

        QTest::mouseClick(&page.StatusButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(page.StatusLine(false, 4).text(),
                                  QStringLiteral("HDMI OUTD: Connect"), kEventBoundMs);
        QCOMPARE(page.StatusLine(true, 2).text(), QStringLiteral("HDMI IN2: Disconnect"));
        QCOMPARE(page.StatusLine(true, 1).text(), QStringLiteral("HDMI IN1: Connect"));
        // The second refresh must show the changes made in the simulator between the two clicks.
        QVERIFY(sim.Control("input 2 on"));
        QVERIFY(sim.Control("output 3 off"));
        QTest::mouseClick(&page.StatusButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(page.StatusLine(false, 4).text(),
                                  QStringLiteral("HDMI OUTD: Connect"), kEventBoundMs);
        QCOMPARE(page.StatusLine(true, 2).text(), QStringLiteral("HDMI IN2: Connect"));
        QCOMPARE(page.StatusLine(false, 3).text(), QStringLiteral("HDMI OUTC: Disconnect"));

        QTest::mouseClick(&page.FactoryResetButton(), Qt::LeftButton);
        // The question exists after the click; Cancel must leave no visible question behind.
        QVERIFY(page.FactoryResetQuestion());
        page.FactoryResetQuestion()->button(QMessageBox::Cancel)->click();
        QVERIFY(!page.FactoryResetQuestion() || !page.FactoryResetQuestion()->isVisible());
        QTest::mouseClick(&page.FactoryResetButton(), Qt::LeftButton);
        // The confirming button is picked by its text, Reset.
        for (QAbstractButton* button : page.FactoryResetQuestion()->buttons()) {
            if (button->text() == QStringLiteral("Reset"))
                button->click();
        }
        auto& message = controller.window->Popups().Message();
        QTRY_VERIFY_WITH_TIMEOUT(message.isVisible(), kEventBoundMs);
        QCOMPARE(message.LabelText(), QStringLiteral("Set successfully!"));
        QTRY_VERIFY_WITH_TIMEOUT(page.BeepBox().isChecked(), kEventBoundMs);
        // After the reset, each output n routes from input n and each input holds 3, both read
        // through the other port.
        for (int port = 1; port <= 4; ++port) {
            QCOMPARE(other.Ask(0x02, 0x01, port), port);
            QCOMPARE(other.Ask(0x01, 0x0C, port), 3); // preset 4
        }
        QCOMPARE(other.Ask(0x01, 0x0B, 0x00), 0x00);

        QTRY_VERIFY_WITH_TIMEOUT(!message.isVisible(), kEventBoundMs);
        // Standby is started from the simulator, so its popup comes unasked; the earlier message
        // has to close first for the visibility check to mean this one.
        QVERIFY(sim.Control("standby"));
        QTRY_VERIFY_WITH_TIMEOUT(message.isVisible(), kEventBoundMs);
        QCOMPARE(message.LabelText(), QStringLiteral("Matrix is in standby mode!"));
    }
};

QTEST_MAIN(TestGeneralEndToEnd)
#include "tst_general_e2e.moc"
