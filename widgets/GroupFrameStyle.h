#pragma once

#include <QProxyStyle>

// The program's style: the platform's, with group box frames drawn as plain
// rounded lines. The default style draws them from an image, and reading that
// image loads every image-format plugin before the first frame.
class GroupFrameStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};
