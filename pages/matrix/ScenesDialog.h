#pragma once

#include "MatrixStore.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>

class QLabel;
class QListWidget;

// The scenes of the matrix connected: recall, rename, delete, export to a
// file and import from one. The list is read from the store each time it is
// shown, so scenes matrixctl made meanwhile are there.
class ScenesDialog : public QDialog {
    Q_OBJECT
public:
    ScenesDialog(MatrixStore& store, QString link, QWidget* parent = nullptr);

    void Load();
    QListWidget& List() const { return *list_; }
    // Why the last change was not made; empty when it was.
    QString Problem() const;
    // The question an import or a delete asks before it is done; null when
    // none is open.
    QMessageBox* Question() const { return question_; }

    void Rename(const QString& name, const QString& newName);
    void Delete(const QString& name);
    void ExportTo(const QString& path);
    // Asks before it replaces a scene or a port name of other content.
    void ImportFrom(const QString& path);

signals:
    void recallRequested(const QString& name);

private:
    QString Selected() const;
    void Ask(const QString& text, const std::function<void()>& yes);
    void Done(bool ok, const QString& problem);

    MatrixStore& store_;
    QString link_;
    QListWidget* list_;
    QLabel* problem_;
    QPointer<QMessageBox> question_;
};
