/*
 * Shows the wait text in a small popup at a fixed dialog-unit offset from the main client area;
 * Refresh changes only the text.
 */
#include "WaitPopup.h"

#include "DialogUnits.h"

WaitPopup::WaitPopup(QWidget* parent)
    : PopupWindow({QSize(66, 16), QRect(0, 3, 64, 11), 3, 200}, parent)
{
}

void WaitPopup::Open(const QString& text, const QRect& mainClientRect)
{
    SetLabelText(text);
    const DialogUnits du(font());
    move(mainClientRect.topLeft() + QPoint(du.X(125), du.Y(130)));
    show();
}

void WaitPopup::Refresh(const QString& text)
{
    SetLabelText(text);
}
