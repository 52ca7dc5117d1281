#include "GroupFrameStyle.h"

#include <QGroupBox>
#include <QPainter>
#include <QStyleOption>

namespace {
// Space between the title and the frame's top line.
constexpr int kTitleGap = 4;
} // namespace

void GroupFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                    QPainter* painter, const QWidget* widget) const
{
    if (element != PE_FrameGroupBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // The frame starts below the title, where the default style starts it.
    const auto* box = qobject_cast<const QGroupBox*>(widget);
    const bool titled = !box || box->isCheckable() || !box->title().isEmpty();
    const int top =
        kTitleGap + (titled ? qMax(pixelMetric(PM_ExclusiveIndicatorHeight, option, widget),
                                   option->fontMetrics.height())
                            : 0);
    // Plain lines, cut short at the corners: an antialiased rounded outline
    // costs more to draw than every other part of the page.
    const QRect frame = option->rect.adjusted(1, top, 0, 0);
    painter->save();
    painter->fillRect(frame.adjusted(1, 1, -1, -1), QColor(0, 0, 0, 3));
    painter->setPen(option->palette.window().color().darker(111));
    painter->drawLine(frame.left() + 1, frame.top(), frame.right() - 1, frame.top());
    painter->drawLine(frame.left() + 1, frame.bottom(), frame.right() - 1, frame.bottom());
    painter->drawLine(frame.left(), frame.top() + 1, frame.left(), frame.bottom() - 1);
    painter->drawLine(frame.right(), frame.top() + 1, frame.right(), frame.bottom() - 1);
    painter->restore();
}
