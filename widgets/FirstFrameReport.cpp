#include "FirstFrameReport.h"

#include <QEvent>
#include <QWidget>

#include <cstdio>

namespace {
class FirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            std::puts("first-frame");
            std::fflush(stdout);
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};
} // namespace

void ReportFirstFrameIfAsked(QWidget& window)
{
    if (qEnvironmentVariableIsSet("MATRIX_REPORT_FIRST_FRAME"))
        window.installEventFilter(new FirstPaint(&window));
}
