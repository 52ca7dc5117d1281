#pragma once

#include "MatrixSize.h"
#include "MatrixStore.h"
#include "RoutingState.h"

#include <QWidget>

#include <array>
#include <vector>

// The panel's rows and columns of buttons: a bigger matrix shows as a grid.
constexpr int kShownPorts = 4;

class DigitDisplay;
class QGroupBox;
class QLabel;
class QPushButton;
class SkinButton;

// The output groups with their input buttons, step buttons and digit
// displays. Check marks and display texts are kept for all eight outputs and
// inputs. A matrix of up to 4x4 shows outputs A..D and inputs 1..4 in the
// four groups; a larger one shows every output and input of its size in a
// grid, as eight groups of eight do not fit the page.
class CrosspointPanel : public QWidget {
    Q_OBJECT
public:
    explicit CrosspointPanel(QWidget* parent);

    void UseSize(MatrixSize size);
    bool ShowsGrid() const;

    // Check mark on input n of output k, cleared on its seven others.
    // Pairs outside 1..8 change nothing.
    void ShowRouting(int input, int output);
    void SetDisplay(int output, const QString& text);
    // The ports' names as tool tips and accessible names; none named, none.
    void ShowNames(const PortNames& names);

    bool IsChecked(int output, int input) const;
    QString DisplayText(int output) const;
    // The grid's while it shows, else the group's (outputs and inputs 1..4).
    QPushButton& InputButton(int output, int input) const;
    SkinButton& StepButton(int output, bool next) const;
    DigitDisplay& Display(int output) const;

signals:
    // A press never changes a check mark by itself.
    void inputPressed(int output, int input);
    void stepPressed(int output, bool next);

private:
    void ShowChecks(int output);
    QPushButton* NewInputButton(int output, int input, QWidget* parent);
    void BuildGrid();

    std::array<std::array<bool, kRoutingPorts>, kRoutingPorts> checks_{};
    std::array<QString, kRoutingPorts> displayTexts_;
    std::array<std::array<QPushButton*, kShownPorts>, kShownPorts> inputButtons_{};
    std::array<std::array<SkinButton*, 2>, kShownPorts> stepButtons_{};
    std::array<DigitDisplay*, kShownPorts> displays_{};
    // Everything of the four groups, hidden while the grid shows.
    std::vector<QWidget*> groupWidgets_;
    MatrixSize size_;
    QWidget* grid_ = nullptr;
    std::array<std::array<QPushButton*, kRoutingPorts>, kRoutingPorts> gridButtons_{};
    std::array<QLabel*, kRoutingPorts> gridOutputs_{};
    std::array<QLabel*, kRoutingPorts> gridInputs_{};
    std::array<QLabel*, kRoutingPorts> gridDisplays_{};
};
