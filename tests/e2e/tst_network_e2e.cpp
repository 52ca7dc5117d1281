/*
 * End-to-end tests that drive the real controller's General page against simulator processes. The
 * first test starts a simulator with two matrices and searches in TCP mode until both addresses
 * are listed. It then gives the second matrix a static address through the config dialog, waits
 * for the config popup to open and close, and checks that the list shows the new address instead
 * of the old one. Finally it connects over TCP to the new address until the lamp lights. The
 * second test stops a simulator after the search and expects "configure failed!" when its address
 * is configured.
 */
#include "../support/EventBound.h"
#include "../support/RealController.h"

#include "LampLabel.h"
#include "NetConfigDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Collects every entry's text, so the tests can check whether an address is in the list without
// depending on its order or length.
QStringList Items(const QComboBox& list)
{
    QStringList items;
    for (int i = 0; i < list.count(); ++i)
        items << list.itemText(i);
    return items;
}

// findText gives -1 for a missing address, and setCurrentIndex(-1) clears the selection. activated
// is emitted by hand because Qt emits it only on user interaction, not on setCurrentIndex.
void Choose(GeneralPage& page, const QString& ip)
{
    const int index = page.MatrixIpList().findText(ip);
    page.MatrixIpList().setCurrentIndex(index);
    emit page.MatrixIpList().activated(index);
}

void Click(QAbstractButton& button)
{
    QTest::mouseClick(&button, Qt::LeftButton);
}

} // namespace

// Other simulators on this machine may answer the search too: the tests look
// for their own matrices in the list, never at its length.
class TestNetworkEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void searchFindsBothMatricesAndAConfigurationMovesOne()
    {
        // The simulator is started with two matrices; sim.Address(1) and sim.Address(2) are their
        // addresses.
        SimProcess sim({"--count", "2"});
        QVERIFY(sim.Started());
        RealController controller({});
        GeneralPage& page = controller.General();
        // TCP mode is chosen before the search so the search fills the matrix IP list.
        Click(page.TcpModeRadio());
        Click(page.SearchButton());
        QTRY_VERIFY_WITH_TIMEOUT(Items(page.MatrixIpList()).contains(sim.Address(1)) &&
                                     Items(page.MatrixIpList()).contains(sim.Address(2)),
                                 kEventBoundMs);

        Choose(page, sim.Address(2));
        Click(page.ConfigButton());
        NetConfigDialog& dialog = *page.ConfigDialog();
        Click(dialog.StaticIp());
        // Keeps the first three octets of a random address and sets the last to 77, so "a.b.c.d"
        // becomes "a.b.c.77".
        const QStringList target = RandomLoopback().split('.');
        const QString moved = target.mid(0, 3).join('.') + QStringLiteral(".77");
        // Fills the dialog's four octet fields from the four parts of the moved address.
        for (int i = 0; i < 4; ++i)
            dialog.Octet(i).setText(moved.split('.')[i]);
        Click(dialog.OkButton());
        // An empty Problem means the dialog accepted the address; otherwise its text is printed as
        // the failure message.
        QVERIFY2(dialog.Problem().isEmpty(), qPrintable(dialog.Problem()));

        auto& config = controller.window->Popups().Config();
        QTRY_VERIFY_WITH_TIMEOUT(config.isVisible(), kEventBoundMs);
        // The first answer to the search closes the dialog; with other
        // simulators on this machine it need not be the moved matrix's.
        QTRY_VERIFY_WITH_TIMEOUT(!config.isVisible(), kEventBoundMs);
        QTRY_VERIFY_WITH_TIMEOUT(Items(page.MatrixIpList()).contains(moved), kEventBoundMs);
        // The search run after the configuration rebuilt the list, so the old address of the moved
        // matrix must be gone.
        QVERIFY(!Items(page.MatrixIpList()).contains(sim.Address(2)));

        Choose(page, moved);
        Click(page.TcpButton());
        QTRY_VERIFY_WITH_TIMEOUT(page.TcpLamp().IsLit(), kEventBoundMs);
    }

    void configurationOfAMatrixThatDoesNotAnswerFails()
    {
        RealController controller({});
        GeneralPage& page = controller.General();
        Click(page.TcpModeRadio());
        QString address;
        {
            // The simulator lives only in this block. Its destructor stops it, so the listed
            // address no longer answers, while `address` keeps its value for later use.
            SimProcess sim(QStringList{});
            QVERIFY(sim.Started());
            address = sim.Address();
            Click(page.SearchButton());
            QTRY_VERIFY_WITH_TIMEOUT(Items(page.MatrixIpList()).contains(address), kEventBoundMs);
        }
        // That matrix is gone now.
        Choose(page, address);
        Click(page.ConfigButton());
        // OK is pressed without changing anything, so the failure can only come from the matrix
        // not answering.
        Click(page.ConfigDialog()->OkButton());
        auto& config = controller.window->Popups().Config();
        QTRY_COMPARE_WITH_TIMEOUT(config.LabelText(), QStringLiteral("configure failed!"),
                                  kEventBoundMs);
        QTRY_VERIFY_WITH_TIMEOUT(!config.isVisible(), kEventBoundMs);
    }
};

QTEST_MAIN(TestNetworkEndToEnd)
#include "tst_network_e2e.moc"
