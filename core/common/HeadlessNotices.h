#pragma once

#include "Notices.h"

#include <QObject>

// The notices of a program without a display: nothing is shown, and every
// message closes at once, so what waits for its close runs next. What an
// operation came to is its outcome, never a message's text.
class HeadlessNotices : public Notices {
public:
    using Notices::Notices;

protected:
    int MessageMs(MessageLength) const override { return 0; }
    void PresentMessage(const Notice& notice) override;
    void WithdrawMessage() override {}
    void PresentWait(WaitFamily) override {}
    void UpdateWait(WaitFamily) override {}
    void WithdrawWait() override {}

private:
    QObject closer_;
};
