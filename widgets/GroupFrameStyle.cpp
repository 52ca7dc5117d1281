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
    const QColor window = option->palette.window().color();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(window.darker(111));
    painter->setBrush(QColor(0, 0, 0, 3));
    painter->drawRoundedRect(
        QRectF(option->rect.adjusted(1, top, 0, 0)).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    painter->restore();
}
