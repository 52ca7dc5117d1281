#pragma once

#include "PopupWindow.h"

// One line of text; the popup host closes it on its own timer.
class MessagePopup : public PopupWindow {
    Q_OBJECT
public:
    explicit MessagePopup(QWidget* parent);

    // The label takes `text` only when the popup opens; an open popup keeps
    // its first text.
    void Open(const QString& text, const QRect& mainClientRect);
};
