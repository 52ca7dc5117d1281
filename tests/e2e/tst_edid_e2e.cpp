/*
 * Exercises the EDID page of the real controller against a simulator through EdidSession, which
 * owns the bench, the controller, the page and the message popup. Each test starts the simulator
 * with fault options and connects over serial or TCP. It then clicks the page's set, copy or
 * download button and waits for the input labels or the popup to change. Downloaded bytes are
 * checked by having the simulator dump what it holds for an input into a file.
 */
#include "../support/EdidBytes.h"
#include "../support/EventBound.h"
#include "../support/HexFrames.h"
#include "../support/RawPeers.h"
#include "../support/RealController.h"

#include "EdidPage.h"
#include "LampLabel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The controller connected to a fresh simulator and showing the EDID page.
struct EdidSession : PtySim {
    // Members are initialised in declaration order, after the PtySim base, so tty is known here
    // and page and message refer into this controller's window.
    RealController controller{{tty}};
    EdidPage& page = controller.window->Edid();
    MessagePopup& message = controller.window->Popups().Message();

    explicit EdidSession(const QStringList& faults) : PtySim(faults) {}
    bool Connect(bool serial)
    {
        if (!controller.Connect(serial, tty, sim.Address()))
            return false;
        controller.window->SelectTab(PageId::Edid);
        // The activation reads what the inputs present.
        return QTest::qWaitFor([&] { return !page.InputStatus(4).text().isEmpty(); }, 5000);
    }
};

} // namespace

class TestEdidEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void operationsAgainstTheSimulator_data() { AddSimulatorLinks(); }
    void operationsAgainstTheSimulator()
    {
        QFETCH(bool, serial);
        EdidSession s({"--fault", "output 2 off"});
        QVERIFY(s.sim.Started());
        QVERIFY(s.Connect(serial));
        QCOMPARE(s.page.InputStatus(2).text(), QStringLiteral("1080p,Stereo Audio 2.0"));

        // A preset on IN2 becomes the matrix's, and its label shows it.
        s.page.PresetList().setCurrentIndex(9);
        // Index 9 of the preset list is set on index 1 of the input list, IN2 counting from zero;
        // the label must then show that preset's text.
        s.page.SetInputList().setCurrentIndex(1);
        QTest::mouseClick(&s.page.SetButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(s.page.InputStatus(2).text(),
                                  QStringLiteral("4K2K,Stereo Audio 2.0"), kEventBoundMs);
        // The success popup must close before the next action, so that the next visibility check
        // sees only the copy's message.
        QTRY_VERIFY_WITH_TIMEOUT(!s.message.isVisible(), kEventBoundMs);

        // Copy from an output with nothing plugged in.
        s.page.CopyOutputList().setCurrentIndex(1);
        QTest::mouseClick(&s.page.CopyButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(s.message.isVisible(), kEventBoundMs);
        QCOMPARE(s.message.LabelText(), QStringLiteral("HDMI OUT B is not connected!"));
        QTRY_VERIFY_WITH_TIMEOUT(!s.message.isVisible(), kEventBoundMs);

        // A file downloaded to IN3 arrives byte for byte.
        const QByteArray file = MakeEdid(true);
        // The file is opened through the engine directly, without a file dialog.
        s.page.Engine().OpenEdidFile(WriteFile(s.dir.filePath("display.bin"), file));
        s.page.DownloadInputList().setCurrentIndex(2);
        QTest::mouseClick(&s.page.DownloadButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(s.message.LabelText(), QStringLiteral("Download successfully!"),
                                  kEventBoundMs);
        QTRY_COMPARE_WITH_TIMEOUT(s.page.InputStatus(3).text(), QStringLiteral("User define"),
                                  kEventBoundMs);
        const QString dump = s.dir.filePath("dump.bin");
        // The simulator writes what it holds for input 3 to a file, so the stored bytes can be
        // compared with the bytes sent.
        QVERIFY(s.sim.Control("dump-edid 3 " + dump));
        QFile written(dump);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), file);
    }

    void edidSwitchNotSetOverSerial()
    {
        // Over serial, the simulator reports this setting, and the page shows the required
        // position instead of setting the EDID.
        EdidSession s({"--fault", "edid-setting 0F"});
        QVERIFY(s.sim.Started());
        QVERIFY(s.Connect(true));
        QTest::mouseClick(&s.page.SetButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(s.message.isVisible(), kEventBoundMs);
        QCOMPARE(s.message.LabelText(), QStringLiteral("Please set the EDID to [1111]!"));
    }

    // A lost preparation reply is made good by the resend.
    void droppedReplyIsResent()
    {
        // Even with one reply dropped, the set must end in its success message and in the new
        // label for IN1.
        EdidSession s({"--fault", "drop 03 08 1"});
        QVERIFY(s.sim.Started());
        QVERIFY(s.Connect(false));
        s.page.PresetList().setCurrentIndex(4);
        QTest::mouseClick(&s.page.SetButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(s.message.LabelText(), QStringLiteral("Set successfully!"),
                                  kEventBoundMs);
        QTRY_COMPARE_WITH_TIMEOUT(s.page.InputStatus(1).text(),
                                  QStringLiteral("1080p,Dolby/DTS 5.1"), kEventBoundMs);
    }
};

QTEST_MAIN(TestEdidEndToEnd)
#include "tst_edid_e2e.moc"
