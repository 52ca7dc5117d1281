/*
 * Checks the Matrix page against a simulator started with four route faults and verbose logging,
 * over serial or TCP. After connecting through the General page, the test waits for the digit
 * displays to show the starting routes and for the routing refresh to stop being busy. It then
 * clicks input buttons and checks the displays, the checked buttons and how often each switch
 * frame was logged. A reply dropped through the simulator's control link checks that the switch is
 * resent and still completes.
 */
#include "../support/EventBound.h"
#include "../support/RealController.h"
#include "EngineAccess.h"

#include "DigitDisplay.h"
#include "LampLabel.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Log lines counted to learn how many times each switch frame reached the simulator.
const QString kSwitchTwoToC = QStringLiteral("A5 5B 02 03 02 00 03 00 00 00 00 00 F6");
const QString kSwitchFourToC = QStringLiteral("A5 5B 02 03 04 00 03 00 00 00 00 00 F4");

// Text of the digit display for an output numbered 1 to 4, which shows the input routed to it.
QString DisplayedInput(RealController& controller, int output)
{
    return controller.Matrix().Panel().Display(output).Text();
}

} // namespace

class TestMatrixEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void routingOverTcpAndSerial_data() { AddSimulatorLinks(); }
    void routingOverTcpAndSerial()
    {
        QFETCH(bool, serial);
        PtySim bench({"--verbose", "--fault", "route 3 1", "--fault", "route 4 2", "--fault",
                      "route 1 3", "--fault", "route 2 4"});
        SimProcess& sim = bench.sim;
        const QString& tty = bench.tty;
        QVERIFY(sim.Started());
        SimLog log{sim, {}};
        // Each log line starts with the channel the frame came in on, so the counts match only the
        // link under test.
        const QString channel = serial ? QStringLiteral("<- pty ") : QStringLiteral("<- tcp ");
        RealController controller({tty});
        GeneralPage& general = controller.General();
        if (serial) {
            general.Engine().ScanComPorts();
            general.PortList().setCurrentIndex(general.PortList().findText(tty));
            QTest::mouseClick(&general.ComButton(), Qt::LeftButton);
            QVERIFY(general.ComLamp().IsLit());
        } else {
            QTest::mouseClick(&general.TcpModeRadio(), Qt::LeftButton);
            general.MatrixIpList().setEditText(sim.Address());
            QTest::mouseClick(&general.TcpButton(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(general.TcpLamp().IsLit(), kEventBoundMs);
        }

        controller.window->SelectTab(PageId::Matrix);
        // Output 4's display is awaited first, and the other displays are then compared without
        // waiting.
        QTRY_COMPARE_WITH_TIMEOUT(DisplayedInput(controller, 4), QStringLiteral("2"),
                                  kEventBoundMs);
        QCOMPARE(DisplayedInput(controller, 1), QStringLiteral("3"));
        QCOMPARE(DisplayedInput(controller, 2), QStringLiteral("4"));
        QCOMPARE(DisplayedInput(controller, 3), QStringLiteral("1"));
        QVERIFY(controller.Matrix().Panel().InputButton(1, 3).isChecked());
        // Clicks start only once the routing refresh is no longer busy.
        QTRY_VERIFY_WITH_TIMEOUT(!controller.Matrix().Engine().Routing().busy, kEventBoundMs);

        QTest::mouseClick(&controller.Matrix().Panel().InputButton(3, 2), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(DisplayedInput(controller, 3), QStringLiteral("2"),
                                  kEventBoundMs);
        QVERIFY(controller.Matrix().Panel().InputButton(3, 2).isChecked());
        QVERIFY(!controller.Matrix().Panel().InputButton(3, 1).isChecked());
        // Exactly one switch frame, since no fault is set yet.
        QCOMPARE(log.Count(channel + kSwitchTwoToC), 1);

        // The matrix loses the first reply: the switch completes after the resend.
        QVERIFY(sim.Control("drop 02 03 1"));
        QTest::mouseClick(&controller.Matrix().Panel().InputButton(3, 4), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(DisplayedInput(controller, 3), QStringLiteral("4"),
                                  kEventBoundMs);
        QVERIFY(controller.Matrix().Panel().InputButton(3, 4).isChecked());
        // Two copies: the first frame, whose reply was dropped, and the resend.
        QCOMPARE(log.Count(channel + kSwitchFourToC), 2);
        // Busy is already clear once the display shows the new input, with no further wait.
        QVERIFY(!controller.Matrix().Engine().Routing().busy);
        QTRY_VERIFY_WITH_TIMEOUT(!controller.window->Popups().Wait().isVisible(), kEventBoundMs);
    }
};

QTEST_MAIN(TestMatrixEndToEnd)
#include "tst_matrix_e2e.moc"
