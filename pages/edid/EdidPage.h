#pragma once

#include "EdidEngine.h"
#include "LinkPage.h"

// Second page: the EDID each input presents.
class EdidPage : public LinkPage {
    Q_OBJECT
public:
    explicit EdidPage(PageContext context, QWidget* parent = nullptr)
        : LinkPage(parent), engine_(context)
    {
    }

    EdidEngine& Engine() override { return engine_; }

private:
    EdidEngine engine_;
};
