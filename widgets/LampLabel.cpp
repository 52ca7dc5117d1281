#include "LampLabel.h"

#include "PaintedIcons.h"

#include <QPainter>

LampLabel::LampLabel(QWidget* parent) : QLabel(parent)
{
    Describe();
}

void LampLabel::SetLit(bool lit)
{
    lit_ = lit;
    Describe();
    update();
}

void LampLabel::SetSubject(const QString& subject)
{
    subject_ = subject;
    Describe();
}

void LampLabel::Describe()
{
    setAccessibleName(subject_ +
                      (lit_ ? QStringLiteral(": connected") : QStringLiteral(": disconnected")));
}

void LampLabel::paintEvent(QPaintEvent*)
{
    const int side = qMax(8, qMin(width(), height()) - 2);
    if (drawn_.isNull() || drawnLit_ != lit_ ||
        drawn_.deviceIndependentSize().toSize() != QSize(side, side)) {
        drawn_ = PaintedIcons::Lamp(lit_).pixmap(side, side);
        drawnLit_ = lit_;
    }
    QPainter painter(this);
    const QSize size = drawn_.deviceIndependentSize().toSize();
    painter.drawPixmap((width() - size.width()) / 2, (height() - size.height()) / 2, drawn_);
}
