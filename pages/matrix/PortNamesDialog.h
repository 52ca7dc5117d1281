#pragma once

#include "MatrixStore.h"

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;

// The names of inputs 1..4 and outputs A..D of the matrix connected, kept in
// the store that matrixctl reads too.
class PortNamesDialog : public QDialog {
    Q_OBJECT
public:
    PortNamesDialog(MatrixStore& store, QString link, QWidget* parent = nullptr);

    // The fields show what the store holds now.
    void Load();
    QLineEdit& Field(bool input, int port) const;
    QString Problem() const;

signals:
    void namesChanged(const PortNames& names);

private:
    // Writes the fields that changed; stays open and says why when the store
    // refuses one.
    void Save();

    MatrixStore& store_;
    QString link_;
    PortNames shown_;
    std::array<QLineEdit*, 4> inputs_{};
    std::array<QLineEdit*, 4> outputs_{};
    QLabel* problem_;
};
