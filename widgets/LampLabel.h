#pragma once

#include <QLabel>

// A red (link down) or green (link up) lamp.
class LampLabel : public QLabel {
    Q_OBJECT
public:
    explicit LampLabel(QWidget* parent = nullptr);

    void SetLit(bool lit);
    // What the lamp stands for ("COM link"): assistive technology reads
    // "COM link: connected".
    void SetSubject(const QString& subject);
    bool IsLit() const { return lit_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Describe();

    QString subject_;
    bool lit_ = false;
};
