#pragma once

#include <QDialog>

// The program's name and version with one OK button.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent);
};
