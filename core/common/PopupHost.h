#pragma once

#include "Notice.h"
#include "TimerHost.h"
#include "WaitFamily.h"

#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// What every window shares about the popups.
struct PopupState {
    Notice notice;
    bool popupShown = false;
    int animStep = 0; // shared by every page's wait animation
    bool waitShown = false;
    bool configOk = false;
    int configAnimStep = 1; // never reset when the configuring dialog reopens
    // The main window's client rectangle in screen coordinates, kept current on
    // every move; the message popup centres itself on it.
    QRect mainClientRect;
};

// The message popup and the wait popup as pages use them. Popups never block:
// the message popup closes itself on its own timer, and the wait popup
// animates on its own.
class PopupHost {
public:
    static constexpr int kMessageMs = 1500;
    static constexpr int kWaitAnimationMs = 500;

    PopupHost(PopupState& state, TimerHostFactory& timers);
    virtual ~PopupHost();

    PopupState& State() { return state_; }

    // Opens the message popup and closes it `ms` later; a popup that is
    // already open keeps the text it opened with and closes `ms` after this
    // call. `afterClose` joins the actions that run, in order, once the popup
    // has closed.
    void ShowMessage(const Notice& notice, int ms = kMessageMs,
                     std::function<void()> afterClose = {});
    // Closes the message popup now and runs the actions waiting for its close.
    void CloseMessage();

    // Opens the wait popup with the family's verb (or shows it in the open
    // one) and animates its dots every 500 ms with the shared step.
    void OpenWait(WaitFamily family);
    void CloseWait();

    // One line saying why a request failed, where that is known; it goes
    // beside the popup, whose own text stays as it is.
    void Explain(const QString& reason);
    void OnExplanation(std::function<void(const QString&)> handler)
    {
        explain_ = std::move(handler);
    }

protected:
    virtual void OpenMessageWindow(const Notice& notice) = 0;
    virtual void HideMessageWindow() = 0;
    virtual void OpenWaitWindow(WaitFamily family, int step) = 0;
    virtual void RefreshWaitWindow(WaitFamily family, int step) = 0;
    virtual void HideWaitWindow() = 0;

private:
    void AnimateWait();

    PopupState& state_;
    std::unique_ptr<TimerHost> timers_;
    Timer messageClose_;
    Timer waitAnimation_;
    std::vector<std::function<void()>> afterMessage_;
    WaitFamily waitFamily_ = WaitFamily::PleaseWait;
    std::function<void(const QString&)> explain_;
};
