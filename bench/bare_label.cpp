// The floor the controller is measured against: a bare Qt Widgets label.
#include "FirstFrameReport.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Matrix Controller"));
    ReportFirstFrameIfAsked(label);
    label.show();
    return app.exec();
}
