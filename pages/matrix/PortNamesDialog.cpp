/*
 * Edits the names of inputs 1..4 and outputs A..D stored for one matrix key. Load fills the fields
 * from the store and keeps that set as shown_; Save writes only fields differing from shown_, then
 * rereads the store, emits namesChanged and closes. Until Load has run, shown_ is empty, so every
 * filled field counts as changed.
 */
#include "PortNamesDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

PortNamesDialog::PortNamesDialog(MatrixStore& store, QString link, QWidget* parent)
    : QDialog(parent), store_(store), link_(std::move(link)), problem_(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Port names"));
    auto* form = new QFormLayout;
    // Inputs first, so the form lists IN1..IN4 and then OUT A..D; output port 2 gets 'A' + 1, that
    // is B.
    for (const bool input : {true, false}) {
        for (int port = 1; port <= 4; ++port) {
            auto* field = new QLineEdit(this);
            field->setMaxLength(40);
            const QString label = input ? QStringLiteral("HDMI IN%1").arg(port)
                                        : QStringLiteral("HDMI OUT %1").arg(QChar(u'A' + port - 1));
            field->setAccessibleName(label);
            form->addRow(label, field);
            (input ? inputs_ : outputs_)[std::size_t(port - 1)] = field;
        }
    }
    problem_->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &PortNamesDialog::Save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(problem_);
    layout->addWidget(buttons);
}

void PortNamesDialog::Load()
{
    QString problem;
    shown_ = store_.Names(link_, problem).value_or(PortNames{});
    problem_->setText(problem);
    for (int port = 1; port <= 4; ++port) {
        Field(true, port).setText(shown_.inputs.value(port));
        Field(false, port).setText(shown_.outputs.value(port));
    }
}

QLineEdit& PortNamesDialog::Field(bool input, int port) const
{
    // Port 1 is element 0 of the input or output array.
    return *(input ? inputs_ : outputs_)[std::size_t(port - 1)];
}

QString PortNamesDialog::Problem() const
{
    return problem_->text();
}

void PortNamesDialog::Save()
{
    QString problem;
    // Names taken away first, so that a name may move from one port to another.
    for (const bool clearing : {true, false}) {
        for (const bool input : {true, false}) {
            for (int port = 1; port <= 4; ++port) {
                const QString name = Field(input, port).text().trimmed();
                const QString was = (input ? shown_.inputs : shown_.outputs).value(port);
                if (name == was || name.isEmpty() != clearing)
                    continue;
                // On the first refusal the dialog stays open with the store's reason; writes
                // already made stay in the store.
                if (!store_.SetName(link_, input, port, name, problem)) {
                    problem_->setText(problem);
                    return;
                }
            }
        }
    }
    // Reread so that namesChanged carries what the store holds after the writes.
    shown_ = store_.Names(link_, problem).value_or(PortNames{});
    emit namesChanged(shown_);
    accept();
}
