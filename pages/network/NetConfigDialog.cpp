/*
 * A frameless dialog for a matrix's TCP addressing: Auto or Static IP, four IP octets and six MAC
 * bytes, laid out in dialog units derived from the font. ShowFor fills the fields from the
 * matrix's current address and MAC and centres the dialog on its owner's window. OK gathers the
 * fields into a NetConfigForm for NetworkEngine and hides the dialog only when no problem comes
 * back, otherwise it stays open showing it. Cancel and the close button only hide it, so the same
 * dialog is shown again later. Having no frame, it draws its own title strip, moves on a left
 * press and rounds its corners.
 */
#include "NetConfigDialog.h"

#include "DialogUnits.h"
#include "NetworkEngine.h"
#include "PaintedIcons.h"
#include "RoundedMask.h"
#include "SkinButton.h"
#include "SkinColors.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QWindow>

NetConfigDialog::NetConfigDialog(NetworkEngine& network, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), network_(network)
{
    setWindowTitle(QStringLiteral("TCP Configuration"));
    setFont(PageFont(font()));
    Build();
    // setChecked does not emit clicked, so ShowAddressing is called directly; the octets start
    // disabled.
    autoIp_->setChecked(true);
    ShowAddressing();
}

void NetConfigDialog::Build()
{
    // Every position and size below is in dialog units, so the layout scales with the font.
    const DialogUnits du(font());
    setFixedSize(du.Size(188, 167));
    auto place = [&](QWidget* widget, int x, int y, int w, int h) {
        widget->setGeometry(du.Rect(x, y, w, h));
    };

    auto* title = new QLabel(QStringLiteral(" TCP  Configuration"), this);
    title->setAutoFillBackground(true);
    QPalette titleColors = title->palette();
    titleColors.setColor(QPalette::Window, SkinColors::kStrip);
    titleColors.setColor(QPalette::WindowText, Qt::white);
    title->setPalette(titleColors);
    place(title, 0, 0, 177, 12);
    close_ = new SkinButton(PaintedIcons::Close(false), PaintedIcons::Close(true), this);
    close_->setToolTip(QStringLiteral("Close"));
    close_->SetColors(SkinColors::kStrip, QColor(232, 17, 35), QColor(170, 10, 25));
    place(close_, 173, 0, 15, 12);

    auto* group = new QGroupBox(QStringLiteral("Device Information"), this);
    place(group, 14, 19, 159, 136);
    autoIp_ = new QRadioButton(QStringLiteral("Auto IP"), this);
    place(autoIp_, 40, 44, 39, 10);
    staticIp_ = new QRadioButton(QStringLiteral("Static IP"), this);
    place(staticIp_, 107, 44, 43, 10);

    auto* ipLabel = new QLabel(QStringLiteral("IP Address"), this);
    place(ipLabel, 40, 63, 36, 8);
    // One validator serves all four octets: up to three digits each, empty allowed while typing.
    const auto* digits = new QRegularExpressionValidator(QRegularExpression("\\d{0,3}"), this);
    for (int i = 0; i < 4; ++i) {
        auto* octet = new QLineEdit(this);
        octet->setValidator(digits);
        // Octets sit 25 units apart: octet 2 starts at x 90, with its dot at 84.
        place(octet, 40 + 25 * i, 75, 16, 12);
        octets_[std::size_t(i)] = octet;
        if (i > 0)
            place(new QLabel(QStringLiteral("."), this), 40 + 25 * i - 6, 77, 4, 8);
    }

    auto* macLabel = new QLabel(QStringLiteral("MAC"), this);
    place(macLabel, 40, 94, 16, 8);
    const auto* hex = new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]{0,2}"), this);
    for (int i = 0; i < 6; ++i) {
        auto* field = new QLineEdit(this);
        field->setValidator(hex);
        // textEdited comes only from typing, so the uppercase setText does not call this again,
        // and text set by ShowFor is left as given.
        connect(field, &QLineEdit::textEdited, field,
                [field](const QString& text) { field->setText(text.toUpper()); });
        place(field, 39 + 21 * i, 105, 13, 12);
        macFields_[std::size_t(i)] = field;
        if (i > 0)
            place(new QLabel(QStringLiteral("-"), this), 39 + 21 * i - 6, 107, 4, 8);
    }

    problem_ = new QLabel(this);
    problem_->setWordWrap(true);
    QPalette problemColors = problem_->palette();
    problemColors.setColor(QPalette::WindowText, QColor(200, 0, 0));
    problem_->setPalette(problemColors);
    place(problem_, 18, 118, 151, 14);

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    place(ok_, 44, 133, 36, 12);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    place(cancel_, 110, 133, 36, 12);
    // The controls are children of the dialog placed over the group box, not inside it; lowering
    // keeps the box behind all of them.
    group->lower();

    connect(autoIp_, &QRadioButton::clicked, this, &NetConfigDialog::ShowAddressing);
    connect(staticIp_, &QRadioButton::clicked, this, &NetConfigDialog::ShowAddressing);
    connect(ok_, &QPushButton::clicked, this, &NetConfigDialog::SendNetConfig);
    // Cancel and close only hide, keeping the dialog and its fields for the next ShowFor.
    connect(cancel_, &QPushButton::clicked, this, &QWidget::hide);
    connect(close_, &SkinButton::clicked, this, &QWidget::hide);
}

void NetConfigDialog::ShowFor(const QString& matrixIp, const QString& matrixMac)
{
    matrixMac_ = matrixMac;
    const QStringList parts = matrixIp.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i)
        octets_[std::size_t(i)]->setText(parts.value(i));
    for (int i = 0; i < 6; ++i)
        macFields_[std::size_t(i)]->setText(matrixMac.mid(2 * i, 2));
    problem_->clear();
    if (QWidget* owner = parentWidget())
        move(owner->window()->geometry().center() - rect().center());
    show();
    raise();
}

QString NetConfigDialog::Problem() const
{
    return problem_->text();
}

void NetConfigDialog::ShowAddressing()
{
    // Octets are editable only while Static IP is checked.
    for (QLineEdit* octet : octets_)
        octet->setEnabled(staticIp_->isChecked());
}

void NetConfigDialog::SendNetConfig()
{
    NetConfigForm form;
    // The MAC given to ShowFor is sent as well as the bytes in the fields.
    form.matrixMac = matrixMac_.toStdString();
    form.automatic = autoIp_->isChecked();
    for (std::size_t i = 0; i < octets_.size(); ++i)
        form.octets[i] = octets_[i]->text().trimmed().toStdString();
    for (std::size_t i = 0; i < macFields_.size(); ++i)
        form.macBytes[i] = macFields_[i]->text().trimmed().toStdString();
    const QString problem = network_.SendNetConfig(form);
    problem_->setText(problem);
    // An empty problem means the engine took the form, so the dialog hides.
    if (problem.isEmpty())
        hide();
}

void NetConfigDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && windowHandle())
        windowHandle()->startSystemMove();
    QDialog::mousePressEvent(event);
}

void NetConfigDialog::resizeEvent(QResizeEvent* event)
{
    // The mask is rebuilt on each resize so the rounded corners follow the size.
    ApplyRoundedMask(*this, QRectF(rect()), 2.0);
    QDialog::resizeEvent(event);
}
