/*
 * Installs a one-shot event filter on the widget that, at the widget's first paint event, posts
 * the action and deletes itself. The filter is the widget's child, so it goes with the widget if
 * the widget is never painted.
 */
#include "AfterFirstPaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget& widget, std::function<void()> action)
        : QObject(&widget), action_(std::move(action))
    {
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Posted: the paint, and its flush to the screen, finish first.
            QTimer::singleShot(0, watched, std::move(action_));
            deleteLater();
        }
        // Returns false so the paint itself still happens.
        return false;
    }

private:
    std::function<void()> action_;
};
} // namespace

void RunAfterFirstPaint(QWidget& widget, std::function<void()> action)
{
    new FirstPaintWatch(widget, std::move(action));
}
