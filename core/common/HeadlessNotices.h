#pragma once

#include "Notices.h"

#include <QObject>

// The popups of a program without a display: nothing is shown, and every
// message closes at once, so what waits for its close runs next. What an
// operation came to is its outcome, never a message's text.
class HeadlessNotices : public Notices {
public:
    using Notices::Notices;

protected:
    void OpenMessageWindow(const Notice& notice) override;
    void HideMessageWindow() override {}
    void OpenWaitWindow(WaitFamily) override {}
    void RefreshWaitWindow(WaitFamily) override {}
    void HideWaitWindow() override {}

private:
    QObject closer_;
};
