/*
 * Base for the frameless, application-modal popups: black, partly transparent, 10-point white
 * text, sized in dialog units of that font, with one centred label. Subclasses set the label text
 * and centre the window on a rectangle before showing it. Every resize applies the rounded mask
 * again, over the current size.
 */
#include "PopupWindow.h"

#include "DialogUnits.h"
#include "RoundedMask.h"

#include <QLabel>

PopupWindow::PopupWindow(const Look& look, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint), cornerPx_(look.cornerPx)
{
    setWindowModality(Qt::ApplicationModal);
    QFont popupFont = font();
    popupFont.setPointSize(10);
    setFont(popupFont);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, Qt::black);
    colors.setColor(QPalette::WindowText, Qt::white);
    setPalette(colors);
    setAutoFillBackground(true);
    // Opacity is given in the range 0 to 255; for example, 210 gives 210 / 255, about 0.82.
    setWindowOpacity(look.opacity / 255.0);

    // Dialog units come from the popup's own 10-point font, so the sizes follow it and not the
    // application font.
    const DialogUnits du(popupFont);
    setFixedSize(du.Size(look.sizeDu.width(), look.sizeDu.height()));
    label_ = new QLabel(this);
    label_->setAlignment(Qt::AlignCenter);
    label_->setAttribute(Qt::WA_TranslucentBackground);
    label_->setGeometry(
        du.Rect(look.labelDu.x(), look.labelDu.y(), look.labelDu.width(), look.labelDu.height()));
}

QString PopupWindow::LabelText() const
{
    return label_->text();
}

void PopupWindow::SetLabelText(const QString& text)
{
    label_->setText(text);
}

void PopupWindow::CentreOn(const QRect& area)
{
    // Integer halves of the spare space. For example, an area 600 wide at x = 100 and a popup 200
    // wide give x = 100 + 200 = 300. A popup larger than the area gets negative offsets and
    // overhangs both sides equally.
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
}

void PopupWindow::resizeEvent(QResizeEvent* event)
{
    ApplyRoundedMask(*this, QRectF(rect()), cornerPx_ / 2.0);
    QDialog::resizeEvent(event);
}
