// Upgrade time: a whole two-part 64 KiB firmware upgrade through the FW
// Upgrade page against the simulator, over loopback TCP and over a
// pseudo-terminal paced at 19200 8N2, next to the protocol's own minimum;
// and once more over TCP with the traffic console open, showing every packet.

#include "RealController.h"
#include "WaitUntil.h"

#include "HexFrames.h"
#include "LampLabel.h"
#include "TrafficConsole.h"
#include "UpgradePage.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kPartBytes = 32 * 1024 - 2; // two parts and their markers: 64 KiB
constexpr int kRebootMs = 2000;
constexpr double kByteMs = 11 * 1000.0 / 19200; // start, 8 data, 2 stop bits

QByteArray Image()
{
    QByteArray image("\xA4\x5B", 2);
    for (int i = 0; i < kPartBytes; ++i)
        image += char(i % 251);
    image += QByteArray("\xA3\x5C", 2);
    for (int i = 0; i < kPartBytes; ++i)
        image += char((i + 7) % 251);
    return image;
}

// What the protocol itself takes for the image: per part the start and its
// reply, the pause before each packet, the packet and its acknowledgement,
// the completion, and the reboot, which the matrix is asked about every 3 s.
// A packet's header leaves at the start of the pause before the packet and
// is on the line well within it (13 bytes take 7.4 ms at 19200 8N2): its
// line time is part of the pause, not added to it.
double MinimumMs(bool lineRate)
{
    const int packets = kPartBytes / 256 + 1;
    const double pacing = 200 + 100.0 * (packets - 1);
    const int bytes = 2 * 13 + packets * (257 + 13) + 13 + 2 * 13;
    const double rebootWait = 3000.0 * ((kRebootMs + 2999) / 3000);
    return 2 * (pacing + (lineRate ? bytes * kByteMs : 0) + rebootWait);
}

// Click to "Firmware upgrade Successfully", in milliseconds; -1 on failure.
double MeasureUpgrade(bool serial, bool console)
{
    QTemporaryDir dir;
    const QString tty = dir.filePath(QStringLiteral("matrix-tty"));
    QStringList options{"--no-udp", "--pty-link", tty, "--fault",
                        QStringLiteral("reboot-ms %1").arg(kRebootMs)};
    if (serial)
        options << "--line-rate";
    SimProcess sim(options);
    RealController controller({tty});
    GeneralPage& general = controller.General();
    if (serial) {
        general.Engine().ScanComPorts();
        general.ComButton().click();
    } else {
        general.TcpModeRadio().click();
        general.MatrixIpList().setEditText(sim.Address());
        general.TcpButton().click();
        if (!WaitUntil([&] { return general.TcpLamp().IsLit(); }, 5000))
            return -1;
    }
    UpgradePage& page = controller.window->Upgrade();
    controller.window->SelectTab(PageId::Upgrade);
    const QString path = dir.filePath(QStringLiteral("matrix.fw"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    const QByteArray image = Image();
    file.write(AsByteView(ScrambleFirmware(std::vector<std::uint8_t>(image.begin(), image.end())))
                   .toByteArray());
    file.close();
    page.Engine().LoadFirmwareFile(path);
    WaitUntil([] { return false; }, 500); // the page's own device query
    if (console)
        controller.window->OpenTraffic();
    QElapsedTimer clock;
    clock.start();
    page.UpgradeButton().click();
    const auto done = [&] {
        return page.Messages().toPlainText().contains(QStringLiteral("Successfully")) ||
               page.UpgradeButton().isEnabled();
    };
    if (!WaitUntil(done, 300000) ||
        !page.Messages().toPlainText().contains(QStringLiteral("Successfully")))
        return -1;
    return double(clock.elapsed());
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("| link | upgrade, s | protocol minimum, s | ratio |\n|---|---|---|---|\n");
    const struct {
        const char* name;
        bool serial;
        bool console;
    } runs[] = {{"loopback TCP", false, false},
                {"pseudo-terminal at 19200 8N2", true, false},
                {"loopback TCP, traffic console open", false, true}};
    for (const auto& run : runs) {
        const double measured = MeasureUpgrade(run.serial, run.console);
        const double minimum = MinimumMs(run.serial);
        std::printf("| %s | %.2f | %.2f | %.3f |\n", run.name, measured / 1000, minimum / 1000,
                    measured / minimum);
        std::fflush(stdout);
    }
    return 0;
}
