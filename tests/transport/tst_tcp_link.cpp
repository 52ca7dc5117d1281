/*
 * Checks Link's TCP path against a QTcpServer that each test gets on a fresh random loopback
 * address, and also checks its list of serial ports. The tests cover connecting, sending and
 * receiving with both the linked-in and the module-loaded transport factories, failing every call
 * when the module is missing, quick failure on a refused or malformed address, dropping the old
 * connection on a reconnect, and how extra port paths are listed and reported as they come and go.
 * Each Link gets its timers from the shared QtTimerFactory.
 */
#include "../support/HexFrames.h"
#include "../support/Loopback.h"
#include "Link.h"
#include "QtTimerHost.h"
#include "SystemTransports.h"
#include "TransportsLoader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Appends each delivery, so replies split over several reads still compare whole, and keeps TCP
// and serial apart so a test can prove nothing crossed channels.
struct Recorder : LinkReceiver {
    QByteArray tcp;
    QByteArray serial;
    void OnTcpBytes(QByteArrayView bytes) override { tcp += bytes.toByteArray(); }
    void OnSerialBytes(QByteArrayView bytes) override { serial += bytes.toByteArray(); }
};

} // namespace

class TestTcpLink : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test. The loop stops as soon as listen succeeds and tries at most five
    // random addresses, so one address that cannot be bound does not fail the run.
    void init()
    {
        // Addresses of this run only; nothing listens on closedIp_.
        for (int attempt = 0; attempt < 5 && !server_.isListening(); ++attempt) {
            matrixIp_ = RandomLoopback();
            server_.listen(QHostAddress(matrixIp_), kMatrixTcpPort);
        }
        QVERIFY2(server_.isListening(), qPrintable(server_.errorString()));
        closedIp_ = RandomLoopback();
    }
    // Without closing here, the next init would find the server still listening, skip its loop,
    // and keep the old address.
    void cleanup() { server_.close(); }

    // The same whether the transports are linked in (matrixctl) or loaded
    // after the first frame (the controller).
    void connectsSendsAndReceives_data()
    {
        // Each row's flag is read by QFETCH in connectsSendsAndReceives and picks which factory
        // builds the transports.
        QTest::addColumn<bool>("loaded");
        QTest::newRow("linked in") << false;
        QTest::newRow("loaded module") << true;
    }
    void connectsSendsAndReceives()
    {
        QFETCH(bool, loaded);
        Link link(timers_, loaded ? TransportsFromModule({QStringLiteral(TRANSPORTS_MODULE_PATH)})
                                  : TransportsFactory(CreateSystemTransports));
        link.SelectTransport(Transport::Tcp);
        Recorder page;
        link.SetReceiver(&page);
        QSignalSpy finished(&link, &Link::tcpConnectFinished);
        link.ConnectTcp(matrixIp_);
        // ConnectTcp returns while the connect is still under way; sockConnected turns true only
        // once tcpConnectFinished(true) has come.
        QVERIFY(link.TcpConnecting());
        QVERIFY(!link.State().sockConnected);
        QVERIFY(finished.wait(3000));
        QCOMPARE(finished.takeFirst().at(0).toBool(), true);
        QVERIFY(link.State().sockConnected);
        // The link can report connected before the server has queued the socket, so this polls
        // instead of checking once.
        QTRY_VERIFY_WITH_TIMEOUT(server_.hasPendingConnections(), 3000);
        QTcpSocket* matrix = server_.nextPendingConnection();

        const QByteArray query = Hex("A5 5B 02 01 03 00 00 00 00 00 00 00 FA");
        link.SendFrame(FrameOf(query));
        // 13 is the length of the query frame, so the whole frame must arrive before it is
        // compared.
        QTRY_COMPARE_WITH_TIMEOUT(matrix->bytesAvailable(), qint64(13), 3000);
        QCOMPARE(matrix->readAll(), query);

        // Two frames written in one go must reach the receiver in order, joined, and only on the
        // TCP side.
        const QByteArray replies = Hex("A5 5B 02 01 03 00 02 00 00 00 00 00 F6") + query;
        matrix->write(replies);
        QTRY_COMPARE_WITH_TIMEOUT(page.tcp, replies, 3000);
        QVERIFY(page.serial.isEmpty());

        // With the serial transport selected nothing reaches the socket.
        link.SelectTransport(Transport::Serial);
        link.SendFrame(FrameOf(query));
        link.SelectTransport(Transport::Tcp);
        link.SendBlock(Hex("01 02"));
        // Exactly two bytes: if the frame sent while serial was selected had reached the socket,
        // 15 would be waiting and this would time out.
        QTRY_COMPARE_WITH_TIMEOUT(matrix->bytesAvailable(), qint64(2), 3000);
        QCOMPARE(matrix->readAll(), Hex("01 02"));

        QSignalSpy closed(&link, &Link::tcpClosed);
        // The matrix side hangs up; the link must emit tcpClosed and clear sockConnected.
        matrix->disconnectFromHost();
        QVERIFY(closed.wait(3000));
        QVERIFY(!link.State().sockConnected);
    }

    // Without the module every transport call fails, but listing the named port still works.
    // ConnectTcp still emits tcpConnectFinished(false) and the server gets no connection.
    void missingModuleFailsEveryCallAndSaysWhy()
    {
        QTemporaryDir dir;
        const QString port = dir.filePath(QStringLiteral("matrix-tty"));
        // An ordinary empty file is enough for the named path to exist and be listed.
        QFile(port).open(QIODevice::WriteOnly);
        Link link(timers_, TransportsFromModule({dir.filePath(QStringLiteral("missing.so"))}));
        link.SelectTransport(Transport::Tcp);
        link.SetExtraPortPaths({port});
        QCOMPARE(link.AvailablePorts(), QStringList{port});
        QVERIFY(!link.OpenSerial(port));
        QVERIFY(!link.IsSerialOpen());
        QVERIFY2(link.SerialOpenProblem().contains(QStringLiteral("could not be loaded")),
                 qPrintable(link.SerialOpenProblem()));
        QVERIFY(!link.Broadcast(30600, QByteArray(21, '\0')));
        QSignalSpy finished(&link, &Link::tcpConnectFinished);
        link.ConnectTcp(matrixIp_);
        QVERIFY(finished.wait(1000));
        QCOMPARE(finished.takeFirst().at(0).toBool(), false);
        QVERIFY(!server_.hasPendingConnections());
    }

    void refusedConnectFailsQuickly()
    {
        Link link(timers_, CreateSystemTransports);
        link.SelectTransport(Transport::Tcp);
        QSignalSpy finished(&link, &Link::tcpConnectFinished);
        // The refusal must come well inside the 1000 ms wait, not after a time-out.
        QElapsedTimer elapsed;
        elapsed.start();
        link.ConnectTcp(closedIp_);
        QVERIFY(finished.wait(1000));
        QVERIFY(elapsed.elapsed() < 1000);
        QCOMPARE(finished.takeFirst().at(0).toBool(), false);
        QVERIFY(!link.State().sockConnected);
        QVERIFY(!link.TcpConnecting());
    }

    void addressThatIsNotDottedIpv4IsRefused_data()
    {
        QTest::addColumn<QString>("ip");
        // Each row is one malformed form: empty, a name, too few parts, a part over 255, and text
        // after the last part. Each must end in tcpConnectFinished(false).
        QTest::newRow("empty") << QString();
        QTest::newRow("host name") << QStringLiteral("localhost");
        QTest::newRow("three parts") << QStringLiteral("127.0.41");
        QTest::newRow("part above 255") << QStringLiteral("127.0.41.300");
        QTest::newRow("trailing text") << QStringLiteral("127.0.41.1x");
    }
    void addressThatIsNotDottedIpv4IsRefused()
    {
        QFETCH(QString, ip);
        Link link(timers_, CreateSystemTransports);
        link.SelectTransport(Transport::Tcp);
        QSignalSpy finished(&link, &Link::tcpConnectFinished);
        link.ConnectTcp(ip);
        QVERIFY(finished.wait(1000));
        QCOMPARE(finished.takeFirst().at(0).toBool(), false);
        QVERIFY(!server_.hasPendingConnections());
    }

    void reconnectDropsTheOldConnection()
    {
        Link link(timers_, CreateSystemTransports);
        link.SelectTransport(Transport::Tcp);
        QSignalSpy finished(&link, &Link::tcpConnectFinished);
        link.ConnectTcp(matrixIp_);
        QVERIFY(finished.wait(3000));
        QTRY_VERIFY_WITH_TIMEOUT(server_.hasPendingConnections(), 3000);
        QTcpSocket* first = server_.nextPendingConnection();
        // The second connect drops the first at once, so sockConnected is false before the new
        // connect finishes, and the server later sees the first socket unconnected.
        link.ConnectTcp(matrixIp_);
        QVERIFY(!link.State().sockConnected);
        QVERIFY(finished.wait(3000));
        QVERIFY(link.State().sockConnected);
        QTRY_COMPARE_WITH_TIMEOUT(first->state(), QAbstractSocket::UnconnectedState, 3000);
    }

    // A port appearing or going in a watched folder is reported without any
    // scan in between; the named ports stay listed while they exist.
    void portsComingAndGoingAreReported()
    {
        QTemporaryDir dir;
        const QString port = dir.filePath(QStringLiteral("matrix-tty"));
        Link link(timers_, CreateSystemTransports);
        link.SelectTransport(Transport::Tcp);
        link.SetExtraPortPaths({port});
        QSignalSpy changed(&link, &Link::portsChanged);
        QVERIFY(!link.AvailablePorts().contains(port));
        QFile(port).open(QIODevice::WriteOnly);
        QVERIFY(changed.wait(5000));
        QVERIFY(link.AvailablePorts().contains(port));
        // Empties the spy so that only the signal caused by the removal is counted.
        changed.clear();
        QFile::remove(port);
        QVERIFY(changed.wait(5000));
        QVERIFY(!link.AvailablePorts().contains(port));
    }

    void portsNamedOnTheCommandLineComeFirst()
    {
        QTemporaryDir dir;
        const QString present = dir.filePath(QStringLiteral("matrix-tty"));
        QFile(present).open(QIODevice::WriteOnly);
        const QString missing = dir.filePath(QStringLiteral("not-yet"));
        Link link(timers_, CreateSystemTransports);
        link.SelectTransport(Transport::Tcp);
        // Named paths come first, in the order given; one that does not exist yet is left out.
        link.SetExtraPortPaths({missing, present});
        QCOMPARE(link.AvailablePorts().value(0), present);
        QVERIFY(!link.AvailablePorts().contains(missing));
        // Offered as soon as it appears.
        QFile(missing).open(QIODevice::WriteOnly);
        // Once created, the missing path is listed at once, with no signal waited for, ahead of
        // the present one as named.
        QCOMPARE(link.AvailablePorts().mid(0, 2), (QStringList{missing, present}));
    }

private:
    // One factory for all the Links a test makes; each Link gets its own host from it.
    QtTimerFactory timers_;
    QTcpServer server_;
    QString matrixIp_;
    QString closedIp_;
};

QTEST_GUILESS_MAIN(TestTcpLink)
#include "tst_tcp_link.moc"
