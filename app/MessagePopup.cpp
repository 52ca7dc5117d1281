/*
 * One-line popup with a fixed look; it centres on the main window when opened and ignores opens
 * while already showing.
 */
#include "MessagePopup.h"

MessagePopup::MessagePopup(QWidget* parent)
    : PopupWindow({QSize(133, 50), QRect(1, 17, 130, 15), 5, 190}, parent)
{
}

void MessagePopup::Open(const QString& text, const QRect& mainClientRect)
{
    if (isVisible())
        return;
    SetLabelText(text);
    CentreOn(mainClientRect);
    show();
}
