/*
 * Builds an application-modal dialog holding a rich-text label with the program's name and the
 * version taken from the application object, and one OK button wired to accept().
 */
#include "AboutBox.h"

#include "KeySwallower.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

AboutBox::AboutBox(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("About Matrix Controller"));
    // While the box is open, no other window of the program takes input.
    setWindowModality(Qt::ApplicationModal);
    KeySwallower::KeepDefaultKeys(this);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(tr("<b>Matrix Controller</b><br>Version %1<br>Controller for 4\u00d74 "
                               "HDMI matrix switchers")
                                .arg(QApplication::applicationVersion()),
                            this);
    text->setObjectName(QStringLiteral("aboutText"));
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}
