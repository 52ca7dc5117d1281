#pragma once

#include "PopupHost.h"

#include <QObject>

#include <QStringList>
#include <functional>

// The popups of a program without a display: every message is kept, in
// order, and closes at once, so what waits for its close runs next.
class ConsolePopups : public PopupHost {
public:
    using PopupHost::PopupHost;

    const QStringList& Messages() const { return messages_; }
    // Told of every message as it is shown.
    void OnMessage(std::function<void(const QString&)> handler) { onMessage_ = std::move(handler); }

protected:
    void OpenMessageWindow(const QString& text) override;
    void HideMessageWindow() override {}
    void OpenWaitWindow(const QString&) override {}
    void RefreshWaitWindow(const QString&) override {}
    void HideWaitWindow() override {}

private:
    QStringList messages_;
    std::function<void(const QString&)> onMessage_;
    QObject closer_;
};
