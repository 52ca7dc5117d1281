#pragma once

#include <QDialog>

#include <array>

class NetworkEngine;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class SkinButton;

// " TCP  Configuration": automatic or static addressing and a MAC for the
// current matrix. Made once and shown again; it starts from what the search
// found, as it reads nothing from the matrix.
class NetConfigDialog : public QDialog {
    Q_OBJECT
public:
    NetConfigDialog(NetworkEngine& network, QWidget* parent);

    // Shows the dialog with the matrix's address and MAC (twelve hex digits)
    // in the fields; the addressing choice stays as the operator left it.
    void ShowFor(const QString& matrixIp, const QString& matrixMac);

    QRadioButton& AutoIp() const { return *autoIp_; }
    QRadioButton& StaticIp() const { return *staticIp_; }
    QLineEdit& Octet(int index) const { return *octets_[std::size_t(index)]; }
    QLineEdit& MacField(int index) const { return *macFields_[std::size_t(index)]; }
    QPushButton& OkButton() const { return *ok_; }
    QPushButton& CancelButton() const { return *cancel_; }
    SkinButton& CloseButton() const { return *close_; }
    // Why the last OK sent nothing; empty when it sent.
    QString Problem() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Build();
    void SendNetConfig();
    void ShowAddressing();

    NetworkEngine& network_;
    QString matrixMac_;
    QRadioButton* autoIp_ = nullptr;
    QRadioButton* staticIp_ = nullptr;
    std::array<QLineEdit*, 4> octets_{};
    std::array<QLineEdit*, 6> macFields_{};
    QLabel* problem_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    SkinButton* close_ = nullptr;
};
