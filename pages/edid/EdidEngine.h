#pragma once

#include "PageEngine.h"

// The EDID page's logic: the EDID each input presents.
class EdidEngine : public PageEngine {
    Q_OBJECT
public:
    explicit EdidEngine(PageContext context, QObject* parent = nullptr);

    void ActivatePage() override;
    void OnPageShown(PageId page) override;

    // While set and the link is TCP, received frames are not interpreted.
    bool replyMask = true;
};
