/*
 * End-to-end firmware upgrade through the real controller connected to a simulator. UpgradeSession
 * starts the simulator with a pty link and a firmware dump file, then connects the controller and
 * shows the FW Upgrade page. It writes a scrambled firmware file for the page's engine to load.
 * twoPartUpgrade runs on each link and checks that the bytes the simulator dumped match the image
 * cut into whole packets. refusedPart makes the simulator refuse part 2 and checks the failure
 * message and that the page is usable again.
 */
#include "../support/EventBound.h"
#include "../support/HexFrames.h"
#include "../support/RealController.h"

#include "LampLabel.h"
#include "UpgradePage.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Bytes count up from `start` and wrap below 251; for example Counting(3, 250) gives 250, 0, 1.
QByteArray Counting(int length, int start)
{
    QByteArray data;
    for (int i = 0; i < length; ++i)
        data += char((start + i) % 251);
    return data;
}

// The controller connected to a simulator, showing the FW Upgrade page with
// `image` loaded from a scrambled file.
struct UpgradeSession {
    // Members are built in declaration order: the directory, then the tty and dump paths inside
    // it, then the simulator that uses them, then the controller opened on the tty. Reordering
    // them would hand out paths before they are set.
    QTemporaryDir dir;
    QString tty = dir.filePath(QStringLiteral("matrix-tty"));
    QString dump = dir.filePath(QStringLiteral("dump.bin"));
    SimProcess sim;
    RealController controller{{tty}};
    UpgradePage& page = controller.window->Upgrade();

    // The fault arguments from each test are appended after the fixed link and dump arguments.
    explicit UpgradeSession(const QStringList& faults)
        : sim(QStringList{"--no-udp", "--pty-link", tty, "--dump-firmware", dump} + faults)
    {
    }
    // Connected only once the page shows a device description, so the matrix has answered; this
    // waits up to 5000 ms.
    bool Connect(bool serial)
    {
        if (!controller.Connect(serial, tty, sim.Address()))
            return false;
        controller.window->SelectTab(PageId::Upgrade);
        return QTest::qWaitFor([&] { return !page.DeviceDescription().text().isEmpty(); }, 5000);
    }
    void Load(const QByteArray& image)
    {
        const QString path = dir.filePath(QStringLiteral("matrix.fw"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // The image's bytes are copied into the vector form ScrambleFirmware takes, and its result
        // is written back as bytes to the file the engine loads.
        const std::vector<std::uint8_t> bytes(image.begin(), image.end());
        file.write(AsByteView(ScrambleFirmware(bytes)).toByteArray());
        file.close();
        page.Engine().LoadFirmwareFile(path);
    }
};

} // namespace

class TestUpgradeEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void twoPartUpgrade_data() { AddSimulatorLinks(); }
    void twoPartUpgrade()
    {
        QFETCH(bool, serial);
        // Each part ends with a simulated reboot of 500 ms, which is why two "System reboot ok"
        // lines are expected.
        UpgradeSession s({"--fault", "reboot-ms 500"});
        QVERIFY(s.sim.Started());
        QVERIFY(s.Connect(serial));
        QCOMPARE(s.page.DeviceDescription().text(),
                 QStringLiteral("Device: HDMI MATRIX 4x4          Version: 1.2"));
        const QByteArray part2 = Counting(600, 0);
        const QByteArray part3 = Counting(300, 7);
        // The image is a two-byte sequence, part 2 (600 bytes), another two-byte sequence, then
        // part 3 (300 bytes): 904 bytes in all.
        const QByteArray image =
            QByteArray("\xA4\x5B", 2) + part2 + QByteArray("\xA3\x5C", 2) + part3;
        s.Load(image);
        QTest::mouseClick(&s.page.UpgradeButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(s.page.Messages().toPlainText().contains(
                                     QStringLiteral("Firmware upgrade Successfully")),
                                 kEventBoundMs);
        QCOMPARE(s.page.Messages().toPlainText().count(QStringLiteral("System reboot ok")), 2);
        QVERIFY(s.controller.window->Upgrade().AllowsTabChange());

        // Each part as its packets carried it: whole packets of 256 bytes,
        // the last one filled from what follows in the image, then zeros.
        QFile dump(s.dump);
        QVERIFY(dump.open(QIODevice::ReadOnly));
        // Padding the image with zeros lets mid() read past its end. Part 2 needs 3 packets, 768
        // bytes from offset 2, which take in the second two-byte sequence and the start of part 3.
        // Part 3 needs 2 packets, 512 bytes from offset 604, of which the last 212 are zeros.
        const QByteArray padded = image + QByteArray(1024, '\0');
        QCOMPARE(dump.readAll(), padded.mid(2, 768) + padded.mid(2 + 600 + 2, 512));
    }

    void refusedPart()
    {
        // The simulator refuses part 2, so the upgrade stops at its first part.
        UpgradeSession s({"--fault", "refuse-part 2"});
        QVERIFY(s.sim.Started());
        QVERIFY(s.Connect(false));
        s.Load(QByteArray("\xA4\x5B", 2) + Counting(300, 0));
        QTest::mouseClick(&s.page.UpgradeButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(s.page.Messages().toPlainText().contains(
                                     QStringLiteral("Write to Part_2.1.0.0 failed")),
                                 kEventBoundMs);
        // After the failure the button is enabled again and the page lets the user change tabs.
        QVERIFY(s.page.UpgradeButton().isEnabled());
        QVERIFY(s.controller.window->Upgrade().AllowsTabChange());
    }
};

QTEST_MAIN(TestUpgradeEndToEnd)
#include "tst_upgrade_e2e.moc"
