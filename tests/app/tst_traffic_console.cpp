/*
 * Checks the traffic console and its TrafficModel: bounded, batched storage of trace records, a
 * flush on the console's timer, topic and text filters, saving the shown rows as CSV or
 * tab-separated text, pausing, and keeping nothing once closed. It also checks the Ctrl+T action
 * and the window's support report. Records enter through the global TraceSent, TraceReceived and
 * TraceLink calls and reach the model only when the flush timer, run by the fixture's virtual
 * clock, fires after kFlushMs.
 */
#include "../support/HexFrames.h"
#include "../support/ShellFixture.h"

#include "Trace.h"
#include "TrafficConsole.h"
#include "UpgradePage.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Frames named by what the console must show for them, used in the console test.
const QByteArray kRouteC2 = Hex("A5 5B 02 03 02 00 03 00 00 00 00 00 F8");
const QByteArray kBeepOff = Hex("A5 5B 06 01 F0 00 00 00 00 00 00 00 04");

// A record with only its event text set, which is what the model's Meaning column then shows.
TraceRecord Event(const QString& words)
{
    TraceRecord record;
    record.event = words;
    return record;
}

// Reads a saved file back whole so its bytes can be compared.
QByteArray Contents(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}
} // namespace

class TestTrafficConsole : public QObject {
    Q_OBJECT
private slots:
    // The model keeps its bound, drops the oldest and counts them, and tells
    // the view once a batch: one removal, one insertion.
    void modelKeepsItsBoundAndCountsTheDropped()
    {
        // Bound of 5 rows: adding 8 drops 0, 1 and 2, which leaves 3 to 7.
        TrafficModel model(5);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        for (int i = 0; i < 8; ++i)
            model.Add(Event(QString::number(i)));
        // Add only queues; rows appear on Flush.
        QCOMPARE(model.rowCount(), 0);
        model.Flush();
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(model.Dropped(), 3);
        QCOMPARE(model.Record(0).event, QStringLiteral("3"));
        // Three more push out 3, 4 and 5, so the dropped count reaches 6 and the rows run from 6
        // to 10.
        for (int i = 8; i < 11; ++i)
            model.Add(Event(QString::number(i)));
        model.Flush();
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(model.Dropped(), 6);
        QCOMPARE(model.Record(0).event, QStringLiteral("6"));
        QCOMPARE(model.Record(4).event, QStringLiteral("10"));
        // One insertion per flush, but a removal only on the second flush: the first batch was
        // trimmed before any rows existed.
        QCOMPARE(inserted.size(), 2);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(model.data(model.index(4, TrafficModel::Meaning)).toString(),
                 QStringLiteral("10"));

        // A firmware packet shows its first bytes; copies and files get all.
        TraceRecord packet;
        packet.kind = TraceKind::Sent;
        // 257 bytes: the view shows the first 16 and the count, while Fields keeps the full hex
        // for copies and files.
        packet.bytes = QByteArray(257, '\x2A');
        model.Add(packet);
        model.Flush();
        QCOMPARE(model.data(model.index(4, TrafficModel::Bytes)).toString(),
                 HexOf(QByteArray(16, '\x2A')) + " ... (257 bytes)");
        QCOMPARE(model.Fields(4).value(TrafficModel::Bytes), HexOf(packet.bytes));
    }

    // Open, the console shows what the link does in batches on its timer,
    // filters by topic and text, saves what it shows, and pauses; closed,
    // it keeps nothing.
    void consoleShowsFiltersAndSavesTheTraffic()
    {
        ShellFixture f;
        f.ConnectTcp();
        TraceSent(Transport::Tcp, kBeepOff);
        TrafficConsole& console = f.window.Traffic();
        console.show();
        // What came just before it opened is there at once.
        const int before = console.Model().rowCount();
        // At least one row, since connecting may trace records of its own before the beep frame.
        QVERIFY(before >= 1);
        QCOMPARE(MeaningOf(console.Model().Record(before - 1)), QStringLiteral("beep off"));

        TraceSent(Transport::Tcp, kRouteC2);
        TraceReceived(Transport::Tcp, FrameOf(ReplyFrame({2, 3, 0, 0, 3})), false);
        TraceLink(Transport::Tcp, QStringLiteral("resend"));
        // Traced records wait for the flush timer, so none show before kFlushMs passes.
        QCOMPARE(console.Model().rowCount(), before);
        f.clock.Advance(TrafficConsole::kFlushMs);
        QCOMPARE(console.Model().rowCount(), before + 3);
        // mid(1) drops the time column, whose value follows the clock; link, direction, bytes and
        // meaning remain.
        QCOMPARE(console.Model().Fields(before).mid(1),
                 (QStringList{"tcp 127.0.0.1:8000", "->", HexOf(kRouteC2), "route C <- 2"}));

        console.TopicList().setCurrentIndex(console.TopicList().findText("Routing"));
        // The Routing topic keeps the sent route and its reply, but not the link event.
        QCOMPARE(console.ShownRows(), 2);
        console.TextFilter().setText(QStringLiteral("switched output c"));
        // The text match ignores case: "switched output c" finds "switched output C".
        QCOMPARE(console.ShownRows(), 1);
        QTemporaryDir dir;
        QString problem;
        QVERIFY(console.SaveShown(dir.filePath("shown.csv"), problem));
        const QList<QByteArray> csv = Contents(dir.filePath("shown.csv")).split('\n');
        QCOMPARE(csv.value(0), QByteArray("time_ms,link,direction,bytes,meaning"));
        QVERIFY2(csv.value(1).endsWith(",tcp 127.0.0.1:8000,<-," +
                                       HexOf(ReplyFrame({2, 3, 0, 0, 3})).toUtf8() +
                                       ",reply: switched output C"),
                 csv.value(1).constData());
        // The header, one row and the empty piece after the last newline make three.
        QCOMPARE(csv.size(), 3);
        console.TopicList().setCurrentIndex(console.TopicList().findText("Link events"));
        console.TextFilter().setText(QStringLiteral("resend"));
        QCOMPARE(console.ShownRows(), 1);
        // The .txt file is tab-separated with no header: one line, a link event with "--" as its
        // direction and an empty bytes field.
        QVERIFY(console.SaveShown(dir.filePath("shown.txt"), problem));
        const QByteArray text = Contents(dir.filePath("shown.txt"));
        QVERIFY2(text.endsWith("\ttcp 127.0.0.1:8000\t--\t\tresend\n") && text.count('\n') == 1,
                 text.constData());

        // Paused, records wait; going on shows them.
        console.TextFilter().clear();
        // The topic is still Link events, so only link events are counted here.
        const int events = console.ShownRows();
        // A batch already waiting for its turn waits too.
        TraceLink(Transport::Tcp, QStringLiteral("reconnecting"));
        // Pausing after "reconnecting" was traced but before its flush holds it back together with
        // "closed".
        console.PauseBox().setChecked(true);
        TraceLink(Transport::Tcp, QStringLiteral("closed"));
        f.clock.Advance(10 * TrafficConsole::kFlushMs);
        QCOMPARE(console.ShownRows(), events);
        // Going on shows both at once, without waiting for another tick.
        console.PauseBox().setChecked(false);
        QCOMPARE(console.ShownRows(), events + 2);

        console.close();
        // Closing empties the model, and records traced while it is closed are never added.
        QCOMPARE(console.Model().rowCount(), 0);
        TraceLink(Transport::Tcp, QStringLiteral("not heard"));
        f.clock.Advance(TrafficConsole::kFlushMs);
        QCOMPARE(console.Model().rowCount(), 0);
    }

    void ctrlTOpensTheConsole()
    {
        ShellFixture f;
        QAction* open = nullptr;
        // If several actions carried Ctrl+T the last one found would be used; the test only needs
        // one to exist.
        for (QAction* action : f.window.actions()) {
            if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_T))
                open = action;
        }
        QVERIFY(open);
        open->trigger();
        QVERIFY(f.window.Traffic().isVisible());
        f.window.Traffic().close();
    }

    // The support report: versions, the link, the matrix as far as read,
    // the last messages, and the last records, decoded.
    void supportReportTellsWhatTheWindowShows()
    {
        ShellFixture f;
        f.ConnectTcp();
        f.window.SelectTab(PageId::Matrix);
        // 150 ms lets the Matrix page's routing query go out; the 8000 ms after it pass with no
        // reply and give the time-out.
        f.clock.Advance(150);
        // The routing query goes unanswered: "Time out!" and its reason.
        f.clock.Advance(8000);
        const QString report = f.window.SupportReport();
        QVERIFY2(report.contains(QStringLiteral("Qt version: ") + qVersion()), qPrintable(report));
        QVERIFY(report.contains("Link: TCP 127.0.0.1:8000, connected"));
        QVERIFY(report.contains("Matrix: not read"));
        // A message line is indented two spaces after its hh:mm:ss time stamp.
        QVERIFY2(report.contains(QRegularExpression(R"(\n  \d\d:\d\d:\d\d Time out!\n)")),
                 qPrintable(report));
        QVERIFY(report.contains("tcp 127.0.0.1:8000 -> A5 5B 02 01 01 00 00 00 00 00 00 00 FC "
                                "routing query A\n"));
        QVERIFY(report.contains("tcp 127.0.0.1:8000 -- resend"));
        QTemporaryDir dir;
        QString problem;
        QVERIFY(f.window.SaveSupportReport(dir.filePath("report.txt"), problem));
        // The saved file holds the report exactly, encoded as UTF-8.
        QCOMPARE(Contents(dir.filePath("report.txt")), f.window.SupportReport().toUtf8());
        // A folder that doesn't exist makes saving fail and fills problem with the reason.
        QVERIFY(!f.window.SaveSupportReport(dir.filePath("no/such/folder/report.txt"), problem));
        QVERIFY(!problem.isEmpty());
    }
};

QTEST_MAIN(TestTrafficConsole)
#include "tst_traffic_console.moc"
