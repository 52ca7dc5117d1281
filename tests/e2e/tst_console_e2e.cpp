/*
 * Connects the real controller to a pseudo-terminal simulator started with one route fault, opens
 * the traffic console and selects the Matrix tab. The test then reads the last column of every
 * console row, checks that each routing query and reply appears, and optionally saves a picture of
 * the console.
 */
#include "../support/EventBound.h"
#include "../support/RealController.h"

#include "TrafficConsole.h"

#include <QHeaderView>
#include <QTableView>
#include <QTest>

// The traffic console over a real link to the simulator: a routing refresh
// shows as its four queries and their replies, decoded. With CONSOLE_PICTURE
// set, the console is also saved there as the README's picture.
class TestConsoleEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void consoleShowsARoutingRefresh()
    {
        PtySim bench({"--fault", "route 2 3"});
        QVERIFY(bench.sim.Started());
        RealController controller({bench.tty});
        QVERIFY(controller.Connect(false, bench.tty, bench.sim.Address()));
        TrafficConsole& console = controller.window->Traffic();
        controller.window->show();
        controller.window->OpenTraffic();
        controller.window->SelectTab(PageId::Matrix);
        // Collects the last field of every row, which holds the decoded meaning of each frame.
        const auto meanings = [&] {
            QStringList shown;
            for (int row = 0; row < console.Model().rowCount(); ++row)
                shown << console.Model().Fields(row).last();
            return shown;
        };
        // Output D's reply is awaited first, so the whole refresh is in the console before the
        // list is read once more.
        QTRY_VERIFY_WITH_TIMEOUT(meanings().contains("reply: output D shows input 4"),
                                 kEventBoundMs);
        const QStringList shown = meanings();
        for (const char* expected :
             {"routing query A", "reply: output A shows input 1", "routing query C",
              "reply: output C shows input 2", "routing query D"})
            QVERIFY2(shown.contains(QLatin1String(expected)), qPrintable(shown.join('\n')));
        // For output B, only the order is checked: the query must be listed before its reply.
        QVERIFY(shown.indexOf("routing query B") < shown.indexOf("reply: output B shows input 2"));

        const QString picture = qEnvironmentVariable("CONSOLE_PICTURE");
        if (!picture.isEmpty()) {
            // A fixed size, fitted columns and a scroll to the newest rows give the saved picture
            // its layout.
            console.resize(760, 300);
            console.View().resizeColumnsToContents();
            console.View().scrollToBottom();
            QVERIFY(console.grab().save(picture, "PNG"));
        }
    }
};

QTEST_MAIN(TestConsoleEndToEnd)
#include "tst_console_e2e.moc"
