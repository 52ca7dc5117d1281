#pragma once

#include "Notice.h"
#include "Outcome.h"
#include "TimerHost.h"
#include "WaitFamily.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The message and the wait notice as the engines use them. Neither blocks:
// the message closes itself after its time, and the actions waiting for
// its close run then; how a front end shows either (or does not) is its own.
class Notices {
public:
    explicit Notices(TimerHostFactory& timers);
    virtual ~Notices();

    bool MessageShown() const { return messageShown_; }
    // The message shown last; what shows while MessageShown().
    const Notice& ShownNotice() const { return notice_; }
    bool WaitShown() const { return waitShown_; }

    // Shows the message and closes it after its length; a message already
    // shown keeps the notice it opened with and closes that long after this
    // call. `afterClose` joins the actions that run, in order, once the
    // message has closed.
    void ShowMessage(const Notice& notice, MessageLength length = MessageLength::Usual,
                     std::function<void()> afterClose = {});
    // Closes the message now and runs the actions waiting for its close.
    void CloseMessage();
    // `action` runs when the message next closes: the one shown now, or the
    // next one shown.
    void AfterNextClose(std::function<void()> action)
    {
        afterMessage_.push_back(std::move(action));
    }

    // Opens the wait notice with the family's verb, or shows it in the open
    // one.
    void OpenWait(WaitFamily family);
    void CloseWait();

    // One line saying why a request failed, where that is known, and what
    // would bring the link up where that is the trouble; it goes beside the
    // notice, whose own text stays as it is.
    using Explanation = std::function<void(const QString& reason, LinkNeed need)>;
    void Explain(const QString& reason, LinkNeed need = LinkNeed::None);
    void OnExplanation(Explanation handler) { explain_ = std::move(handler); }

protected:
    // What a message of `length` comes to on this front end.
    virtual int MessageMs(MessageLength length) const = 0;
    virtual void PresentMessage(const Notice& notice) = 0;
    virtual void WithdrawMessage() = 0;
    virtual void PresentWait(WaitFamily family) = 0;
    // The open wait notice now says `family`'s verb.
    virtual void UpdateWait(WaitFamily family) = 0;
    virtual void WithdrawWait() = 0;

private:
    std::unique_ptr<TimerHost> timers_;
    Timer messageClose_;
    std::vector<std::function<void()>> afterMessage_;
    Notice notice_;
    bool messageShown_ = false;
    bool waitShown_ = false;
    Explanation explain_;
};
