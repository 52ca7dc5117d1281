/*
 * Paints a lamp in place of label text and rewrites the accessible name whenever the lit state or
 * subject changes.
 */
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
    // Side is the smaller dimension less 2, at least 8: a 30x20 label gets 18, placed at (6,1).
    const int side = qMax(8, qMin(width(), height()) - 2);
    QPainter painter(this);
    PaintedIcons::DrawLamp(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                           lit_);
}
