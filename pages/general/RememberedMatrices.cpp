#include "GeneralPage.h"

#include "MacText.h"

#include <QAction>
#include <QComboBox>
#include <QInputDialog>
#include <QMenu>
#include <QRadioButton>

// The matrices met before sit in the page's menu, so the layout stays as it
// is: choosing one selects its mode and port or address, as the operator
// would, and connecting stays the operator's press.
void GeneralPage::BuildMatrixMenu()
{
    auto* remembered = new QAction(QStringLiteral("Remembered matrices"), this);
    remembered->setMenu(new QMenu(this));
    // Read when it opens: matrixctl may have met or named one since.
    connect(remembered->menu(), &QMenu::aboutToShow, this, [this, remembered] {
        QMenu& menu = *remembered->menu();
        menu.clear();
        QString problem;
        const auto matrices = store_.Matrices(problem);
        if (!matrices) {
            menu.addAction(problem)->setEnabled(false);
            return;
        }
        for (const RememberedMatrix& matrix : *matrices) {
            const QString text = matrix.name == matrix.link
                                     ? matrix.link
                                     : QStringLiteral("%1 (%2)").arg(matrix.name, matrix.link);
            menu.addAction(text, this, [this, matrix] { ChooseRemembered(matrix); });
        }
        if (matrices->isEmpty())
            menu.addAction(QStringLiteral("None yet: they are kept as they are connected"))
                ->setEnabled(false);
    });
    addAction(remembered);
    nameMatrix_ = new QAction(QStringLiteral("Name this matrix..."), this);
    connect(nameMatrix_, &QAction::triggered, this, [this] {
        auto* ask = new QInputDialog(this);
        ask->setAttribute(Qt::WA_DeleteOnClose);
        ask->setLabelText(QStringLiteral("Name of the matrix at %1:").arg(connectedLink_));
        connect(ask, &QInputDialog::textValueSelected, this, &GeneralPage::NameConnectedMatrix);
        ask->open();
    });
    nameMatrix_->setEnabled(false);
    addAction(nameMatrix_);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void GeneralPage::RememberMatrix(bool tcp)
{
    QString mac;
    if (tcp) {
        // Only a MAC the search gave for this very address.
        for (const FoundMatrix& found : engine_.Network().Found()) {
            const auto parsed = ParseMac(found.mac.toStdString());
            if (found.ip == engine_.MatrixIp() && parsed)
                mac = QString::fromStdString(FormatMac(*parsed));
        }
    }
    connectedLink_ = MatrixStore::LinkKey(tcp, tcp ? engine_.MatrixIp() : portList_->currentText());
    nameMatrix_->setEnabled(true);
    QString problem;
    store_.Remember(connectedLink_, mac, problem);
}

void GeneralPage::ForgetConnectedMatrix(bool tcp)
{
    // The other mode's link going down leaves this one's matrix connected.
    if (connectedLink_.startsWith(MatrixStore::LinkKey(tcp, QString()))) {
        connectedLink_.clear();
        nameMatrix_->setEnabled(false);
    }
}

bool GeneralPage::NameConnectedMatrix(const QString& name)
{
    QString problem;
    if (connectedLink_.isEmpty() || store_.NameMatrix(connectedLink_, name, problem))
        return true;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Name this matrix"), problem,
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return false;
}

void GeneralPage::ChooseRemembered(const RememberedMatrix& matrix)
{
    const QString where = matrix.link.section(QLatin1Char(':'), 1);
    if (matrix.link.startsWith(QStringLiteral("tcp:"))) {
        tcpMode_->click();
        ipList_->setCurrentIndex(ListMatrix(where));
        engine_.ChooseMatrix(where);
        return;
    }
    comMode_->click();
    // A port that is not plugged in now cannot be chosen.
    for (int index = 0; index < portList_->count(); ++index) {
        if (MatrixStore::LinkKey(false, portList_->itemText(index)) == matrix.link &&
            portList_->isEnabled())
            portList_->setCurrentIndex(index);
    }
}
