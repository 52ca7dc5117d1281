#include "HeadlessNotices.h"

#include <QTimer>

void HeadlessNotices::PresentMessage(const Notice&)
{
    // Closed behind the handler that showed it, as the shortest message would.
    QTimer::singleShot(0, &closer_, [this] {
        if (MessageShown())
            CloseMessage();
    });
}
