#pragma once

#include "CrosspointPanel.h"
#include "LinkPage.h"
#include "MatrixEngine.h"

// Third page: the crosspoint panel over the routing engine.
class MatrixPage : public LinkPage {
    Q_OBJECT
public:
    explicit MatrixPage(PageContext context, QWidget* parent = nullptr);

    MatrixEngine& Engine() override { return engine_; }
    CrosspointPanel& Panel() const { return *panel_; }

private:
    MatrixEngine engine_;
    CrosspointPanel* panel_;
};
