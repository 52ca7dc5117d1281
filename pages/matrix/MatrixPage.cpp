#include "MatrixPage.h"

#include <QVBoxLayout>

MatrixPage::MatrixPage(PageContext context, QWidget* parent)
    : LinkPage(parent), engine_(context), panel_(new CrosspointPanel(this))
{
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(panel_);
    connect(panel_, &CrosspointPanel::inputPressed, &engine_, &MatrixEngine::SelectInput);
    connect(panel_, &CrosspointPanel::stepPressed, &engine_, &MatrixEngine::StepInput);
    connect(&engine_, &MatrixEngine::routingShown, panel_, &CrosspointPanel::ShowRouting);
    connect(&engine_, &MatrixEngine::displayChanged, panel_, &CrosspointPanel::SetDisplay);
}
