#pragma once

#include <QRect>

// What the window's popups share.
struct PopupState {
    int animStep = 0; // shared by every page's wait animation
    bool configOk = false;
    int configAnimStep = 1; // never reset when the configuring dialog reopens
    // The main window's client rectangle in screen coordinates, kept current on
    // every move; the popups centre themselves on it.
    QRect mainClientRect;
};
