#pragma once

#include "LinkEngine.h"

#include <QSize>
#include <QWidget>

// Every page's template size, in dialog units of the page font.
constexpr QSize kPageSizeDu{328, 241};

// The main window's pages, in the order of their tabs.
enum class PageId { General = 1, Edid = 2, Matrix = 3, Upgrade = 4 };

// A main-window page as the operator sees it: the controls, over the engine
// that holds the page's logic. What the page does when the window shows it
// is the page's; the engine only offers the operations.
class LinkPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual LinkEngine& Engine() = 0;

    // Runs 150 ms after the main window showed the page.
    virtual void ActivatePage() = 0;
    // Whether the operator may change tabs now (asked of every page).
    virtual bool AllowsTabChange() const { return true; }
    // The main window has just shown `page`, this one or another.
    virtual void OnPageShown(PageId page) = 0;

signals:
    // The page locks (true) or frees (false) the main window's tabs.
    void tabLockChanged(bool locked);

protected:
    // The tabs follow what the engine says of its operations.
    void LockTabsWith(LinkEngine& engine)
    {
        connect(&engine, &LinkEngine::busyChanged, this, &LinkPage::tabLockChanged);
    }
};
