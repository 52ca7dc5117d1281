#pragma once

#include "PageEngine.h"

#include <QSize>
#include <QWidget>

// Every page's template size, in dialog units of the page font.
constexpr QSize kPageSizeDu{328, 241};

// A main-window page as the operator sees it: the controls, over the engine
// that holds the page's logic.
class LinkPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual PageEngine& Engine() = 0;
};
