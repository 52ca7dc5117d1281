/*
 * Checks that the general page's connection choices survive a restart through a settings file.
 * Each test builds a Start fixture whose settings point lastConnectionFile at a file in a
 * temporary folder, drives or prepares that file, then builds a fresh Start on the same file to
 * see what the page restores. A missing, corrupt or nonsensical file must leave the matrix list
 * empty and the first scanned port chosen. A start that restores a connection must not open a
 * serial port or connect on its own.
 */
#include "../support/HexFrames.h"
#include "../support/ShellFixture.h"

#include "GeneralPage.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Gathers a combo box's texts in order, so a whole list can be compared in one QCOMPARE; an empty
// box gives an empty list.
QStringList Items(const QComboBox& list)
{
    QStringList items;
    for (int i = 0; i < list.count(); ++i)
        items << list.itemText(i);
    return items;
}

// The main window as a start of the program makes it, remembering in `file`.
ProgramSettings RememberingIn(const QString& file)
{
    ProgramSettings settings;
    settings.lastConnectionFile = file;
    return settings;
}

// Every start sees the same two fake serial ports, so a remembered port can be told apart from the
// default first one.
struct Start : ShellFixture {
    explicit Start(const QString& file) : ShellFixture(RememberingIn(file))
    {
        // Set in the constructor, before any test calls ScanComPorts, so each scan finds exactly
        // these two, with index 1 being ttyUSB1.
        link.ports = {"ttyUSB0", "ttyUSB1"};
    }
    GeneralPage& Page() { return window.General(); }
};
} // namespace

class TestLastConnection : public QObject {
    Q_OBJECT
private slots:
    // Nothing of the user's own settings is read or written here: every
    // start keeps its file in a folder of the test's.
    void connectionIsRememberedAcrossStarts()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("last-connection.conf"));
        {
            Start first(file);
            first.Page().Engine().ScanComPorts();
            first.Page().PortList().setCurrentIndex(1);
            QTest::mouseClick(&first.Page().ComButton(), Qt::LeftButton);
            QTest::mouseClick(&first.Page().TcpModeRadio(), Qt::LeftButton);
            QTest::mouseClick(&first.Page().SearchButton(), Qt::LeftButton);
            for (int k = 1; k <= 2; ++k)
                first.link.FeedDatagram(
                    kSearchPort, AsByteView(EncodeSearchAnswer({{0x02, 0, 0, 0, 0, std::uint8_t(k)},
                                                                {127, 0, 9, std::uint8_t(k)}}))
                                     .toByteArray());
            first.Page().MatrixIpList().setCurrentIndex(1);
            // setCurrentIndex alone does not emit activated, so the signal is raised by hand as a
            // user's choice in the list would raise it.
            emit first.Page().MatrixIpList().activated(1);
            QTest::mouseClick(&first.Page().TcpButton(), Qt::LeftButton);
            first.link.FinishConnect(true);
        }
        Start second(file);
        QVERIFY(second.Page().TcpModeRadio().isChecked());
        QCOMPARE(second.state.transport, Transport::Tcp);
        QCOMPARE(Items(second.Page().MatrixIpList()), (QStringList{"127.0.9.1", "127.0.9.2"}));
        QCOMPARE(second.Page().MatrixIpList().currentText(), QStringLiteral("127.0.9.2"));
        // The port list is filled only by a scan, so the remembered ttyUSB1 can only be checked
        // after scanning.
        second.Page().Engine().ScanComPorts();
        QCOMPARE(second.Page().PortList().currentText(), QStringLiteral("ttyUSB1"));
        // It does not connect by itself.
        QVERIFY(second.link.connectCalls.isEmpty());
        QVERIFY(second.link.openCalls.isEmpty());
    }

    void modeChosenAfterARememberedTcpStartSticks()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("last-connection.conf"));
        LastConnection remembered;
        remembered.tcp = true;
        remembered.matrixIp = QStringLiteral("127.0.9.2");
        remembered.searchList = {"127.0.9.1", "127.0.9.2", "127.0.9.1"};
        remembered.Save(file);

        Start start(file);
        QVERIFY(start.Page().TcpModeRadio().isChecked());
        QCOMPARE(Items(start.Page().MatrixIpList()), (QStringList{"127.0.9.1", "127.0.9.2"}));
        // Three rounds show that the remembered TCP mode never reasserts itself after the user
        // picks serial and back.
        for (int round = 0; round < 3; ++round) {
            QTest::mouseClick(&start.Page().ComModeRadio(), Qt::LeftButton);
            QVERIFY(start.Page().ComModeRadio().isChecked());
            QCOMPARE(start.state.transport, Transport::Serial);
            QVERIFY(start.Page().PortList().isEnabled());
            QTest::mouseClick(&start.Page().TcpModeRadio(), Qt::LeftButton);
            QCOMPARE(start.state.transport, Transport::Tcp);
        }
        QCOMPARE(Items(start.Page().MatrixIpList()), (QStringList{"127.0.9.1", "127.0.9.2"}));
        QTest::mouseClick(&start.Page().ComModeRadio(), Qt::LeftButton);
        QCOMPARE(start.state.transport, Transport::Serial);
    }

    void missingOrCorruptFileStartsWithTheDefaults_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::newRow("missing") << QByteArray();
        // Given with an explicit length, so the zero byte inside does not end the data.
        QTest::newRow("corrupt") << QByteArray("\x01\xFF[connection\nmode=\xFE\x00 tcp\n", 24);
        QTest::newRow("nonsense values")
            << QByteArray("[connection]\nmode=tcp\nmatrix=not-an-address\n[search]\nfound=1.2.3\n");
    }
    void missingOrCorruptFileStartsWithTheDefaults()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("last-connection.conf"));
        // An empty row means no file is written at all, which is the missing case.
        if (!content.isEmpty()) {
            QFile written(file);
            QVERIFY(written.open(QIODevice::WriteOnly));
            written.write(content);
        }
        Start start(file);
        QVERIFY(start.Page().MatrixIpList().currentText().isEmpty());
        QCOMPARE(start.Page().MatrixIpList().count(), 0);
        start.Page().Engine().ScanComPorts();
        QCOMPARE(start.Page().PortList().currentText(), QStringLiteral("ttyUSB0"));
    }
};

QTEST_MAIN(TestLastConnection)
#include "tst_last_connection.moc"
