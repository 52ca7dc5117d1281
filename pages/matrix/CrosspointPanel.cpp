/*
 * Shows a matrix's routing in one of two layouts. Up to kShownPorts each way, every output has a
 * group with a digit display, input buttons and previous/next step buttons. For a bigger matrix, a
 * grid covering kRoutingPorts is built once when first needed and shown in their place. checks_
 * and displayTexts_ hold the routing and display text for every port, whichever layout exists, so
 * a grid built later starts from them. ShowRouting and SetDisplay update that state, then
 * whichever widgets exist. Input buttons never mark themselves: a press only emits inputPressed,
 * and the mark changes when the matrix's routing comes back through ShowRouting.
 */
#include "CrosspointPanel.h"

#include "DialogUnits.h"
#include "DigitDisplay.h"
#include "PaintedIcons.h"
#include "SkinButton.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {
// Each output's group sits 73 units right of the previous one.
constexpr int kGroupPitchDu = 73;
constexpr QRect kGroupDu{7, 7, 61, 99};
constexpr int kButtonXDu = 10;
constexpr int kButtonPitchDu = 13;
constexpr QSize kButtonDu{13, 12};
constexpr int kFirstRowDu = 60;
constexpr int kSecondRowDu = 75;
// Its offsets are added to the group's position below.
constexpr QRect kDisplayDu{9, 11, 38, 31}; // relative to its group
// Where the grid of a matrix larger than 4x4 sits: the page's width, with the
// groups' margins.
constexpr QRect kGridDu{7, 7, 314, 200};

// Ports are numbered from 1; 0 and anything above kRoutingPorts are refused.
bool IsPort(int number)
{
    return number >= 1 && number <= kRoutingPorts;
}
} // namespace

CrosspointPanel::CrosspointPanel(QWidget* parent) : QWidget(parent)
{
    const QFont panelFont = PageFont(font());
    setFont(panelFont);
    const DialogUnits du(panelFont);
    // Every display starts at "1" until the matrix reports otherwise.
    displayTexts_.fill(QStringLiteral("1"));

    for (int output = 1; output <= kShownPorts; ++output) {
        // Output 3 starts 146 units right of output 1.
        const int dx = kGroupPitchDu * (output - 1);
        // Outputs are lettered, so output 1 is "OUTPUT A".
        auto* group = new QGroupBox(QStringLiteral("OUTPUT %1").arg(QChar('A' + output - 1)), this);
        group->setGeometry(
            du.Rect(kGroupDu.x() + dx, kGroupDu.y(), kGroupDu.width(), kGroupDu.height()));

        auto* display = new DigitDisplay(this);
        display->setGeometry(du.Rect(kGroupDu.x() + dx + kDisplayDu.x(),
                                     kGroupDu.y() + kDisplayDu.y(), kDisplayDu.width(),
                                     kDisplayDu.height()));
        display->SetColors(Qt::black, Qt::black, QColor(0, 255, 0));
        display->SetSubject(group->title());
        displays_[output - 1] = display;
        // UseSize hides or shows everything gathered in groupWidgets_ when switching to or from
        // the grid.
        groupWidgets_.insert(groupWidgets_.end(), {group, display});

        for (int input = 1; input <= kShownPorts; ++input) {
            QPushButton* button = NewInputButton(output, input, this);
            // Buttons are 13 units apart from x 10 in the group, so output 1's input 4 sits at 49.
            button->setGeometry(du.Rect(kButtonXDu + dx + kButtonPitchDu * (input - 1), kFirstRowDu,
                                        kButtonDu.width(), kButtonDu.height()));
            inputButtons_[output - 1][input - 1] = button;
            groupWidgets_.push_back(button);
        }
        // Previous sits under input 2, next under input 3.
        for (bool next : {false, true}) {
            auto* step = new SkinButton(PaintedIcons::Step(next), PaintedIcons::Step(next), this);
            // Previous takes the input-2 slot (x 23 in the group) and next the input-3 slot (x
            // 36).
            step->setGeometry(du.Rect(kButtonXDu + dx + kButtonPitchDu * (next ? 2 : 1),
                                      kSecondRowDu, kButtonDu.width(), kButtonDu.height()));
            connect(step, &SkinButton::clicked, this,
                    [this, output, next] { emit stepPressed(output, next); });
            stepButtons_[output - 1][next ? 1 : 0] = step;
            groupWidgets_.push_back(step);
        }
        // The frame goes beneath the display and buttons made after it.
        group->lower();
    }
}

QPushButton* CrosspointPanel::NewInputButton(int output, int input, QWidget* parent)
{
    auto* button = new QPushButton(QString::number(input), parent);
    button->setCheckable(true);
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QPushButton::clicked, this, [this, button, output, input](bool checked) {
        // The click toggled the mark; only the matrix's answer may.
        button->setChecked(!checked);
        emit inputPressed(output, input);
    });
    return button;
}

void CrosspointPanel::BuildGrid()
{
    grid_ = new QWidget(this);
    auto* layout = new QGridLayout(grid_);
    layout->setSpacing(2);
    // Row 0 holds the input headers from column 1. Column 0 holds the output names, and column
    // kRoutingPorts+1 holds the displays.
    for (int input = 1; input <= kRoutingPorts; ++input) {
        auto* header = new QLabel(QString::number(input), grid_);
        header->setAlignment(Qt::AlignCenter);
        layout->addWidget(header, 0, input);
        gridInputs_[input - 1] = header;
    }
    for (int output = 1; output <= kRoutingPorts; ++output) {
        auto* name = new QLabel(QStringLiteral("OUTPUT %1").arg(OutputLetter(output)), grid_);
        layout->addWidget(name, output, 0);
        gridOutputs_[output - 1] = name;
        for (int input = 1; input <= kRoutingPorts; ++input) {
            QPushButton* button = NewInputButton(output, input, grid_);
            // The buttons share what the names leave of the width.
            button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            // Routing that arrived before the grid existed is shown from checks_.
            button->setChecked(checks_[output - 1][input - 1]);
            layout->addWidget(button, output, input);
            gridButtons_[output - 1][input - 1] = button;
        }
        auto* display = new QLabel(displayTexts_[output - 1], grid_);
        display->setAlignment(Qt::AlignCenter);
        display->setMinimumWidth(DialogUnits(font()).X(18));
        layout->addWidget(display, output, kRoutingPorts + 1);
        gridDisplays_[output - 1] = display;
    }
    // The rows keep their height; what is left stays below them.
    layout->setRowStretch(kRoutingPorts + 1, 1);
    grid_->setGeometry(
        DialogUnits(font()).Rect(kGridDu.x(), kGridDu.y(), kGridDu.width(), kGridDu.height()));
}

void CrosspointPanel::UseSize(MatrixSize size)
{
    size_ = size;
    // Any count beyond kShownPorts means the grid; a matrix with 8 inputs and 4 outputs uses it.
    const bool grid = size.inputs > kShownPorts || size.outputs > kShownPorts;
    // The grid is never destroyed; going back to a small matrix only hides it.
    if (grid && !grid_)
        BuildGrid();
    for (QWidget* widget : groupWidgets_)
        widget->setVisible(!grid);
    // With no grid yet and none needed, the groups alone are shown.
    if (!grid_)
        return;
    grid_->setVisible(grid);
    for (int port = 1; port <= kRoutingPorts; ++port) {
        gridInputs_[port - 1]->setVisible(port <= size.inputs);
        gridOutputs_[port - 1]->setVisible(port <= size.outputs);
        gridDisplays_[port - 1]->setVisible(port <= size.outputs);
        for (int input = 1; input <= kRoutingPorts; ++input)
            gridButtons_[port - 1][input - 1]->setVisible(port <= size.outputs &&
                                                          input <= size.inputs);
    }
}

bool CrosspointPanel::ShowsGrid() const
{
    // isHidden looks at the grid itself, so this stays true while the whole panel is hidden.
    return grid_ && !grid_->isHidden();
}

void CrosspointPanel::ShowRouting(int input, int output)
{
    // Out-of-range ports are dropped without a trace.
    if (!IsPort(input) || !IsPort(output))
        return;
    // Exactly one input is marked per output, and the rest are cleared.
    for (int each = 1; each <= kRoutingPorts; ++each)
        checks_[output - 1][each - 1] = each == input;
    ShowChecks(output);
}

void CrosspointPanel::ShowChecks(int output)
{
    if (grid_) {
        for (int input = 1; input <= kRoutingPorts; ++input)
            gridButtons_[output - 1][input - 1]->setChecked(checks_[output - 1][input - 1]);
    }
    // Outputs beyond kShownPorts exist only in the grid.
    if (output > kShownPorts)
        return;
    for (int input = 1; input <= kShownPorts; ++input)
        inputButtons_[output - 1][input - 1]->setChecked(checks_[output - 1][input - 1]);
}

void CrosspointPanel::SetDisplay(int output, const QString& text)
{
    if (!IsPort(output))
        return;
    displayTexts_[output - 1] = text;
    // The text is kept even without a grid, so a later grid shows it.
    if (grid_)
        gridDisplays_[output - 1]->setText(text);
    if (output <= kShownPorts)
        displays_[output - 1]->SetText(text);
}

void CrosspointPanel::ShowNames(const PortNames& names)
{
    if (grid_) {
        for (int port = 1; port <= kRoutingPorts; ++port) {
            // value() gives an empty string for a port without a name.
            const QString inputName = names.inputs.value(port);
            const QString outputName = names.outputs.value(port);
            // Input 3 named "PC" heads its column as "3 PC"; an unnamed one shows just its number.
            gridInputs_[port - 1]->setText(inputName.isEmpty()
                                               ? QString::number(port)
                                               : QStringLiteral("%1 %2").arg(port).arg(inputName));
            gridOutputs_[port - 1]->setText(
                QStringLiteral("OUTPUT %1").arg(OutputLetter(port)) +
                (outputName.isEmpty() ? QString() : QStringLiteral(" ") + outputName));
            // An input's name goes onto its whole column, one button per output.
            for (int output = 1; output <= kRoutingPorts; ++output) {
                QPushButton* button = gridButtons_[output - 1][port - 1];
                button->setToolTip(inputName);
                button->setAccessibleName(
                    QStringLiteral("input %1").arg(port) +
                    (inputName.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(inputName)) +
                    QStringLiteral(" to output %1").arg(OutputLetter(output)) +
                    (names.outputs.value(output).isEmpty()
                         ? QString()
                         : QStringLiteral(" (%1)").arg(names.outputs.value(output))));
            }
        }
    }
    for (int output = 1; output <= kShownPorts; ++output) {
        const QString outputName = names.outputs.value(output);
        const QString outputText =
            QStringLiteral("output %1").arg(OutputLetter(output)) +
            (outputName.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(outputName));
        displays_[output - 1]->setToolTip(outputName);
        // With no output name, the display has no accessible name.
        displays_[output - 1]->setAccessibleName(outputName.isEmpty() ? QString() : outputText);
        for (int input = 1; input <= kShownPorts; ++input) {
            const QString inputName = names.inputs.value(input);
            QPushButton* button = inputButtons_[output - 1][input - 1];
            button->setToolTip(inputName);
            // A button is named only when its input or its output has a name.
            button->setAccessibleName(inputName.isEmpty() && outputName.isEmpty()
                                          ? QString()
                                          : QStringLiteral("input %1").arg(input) +
                                                (inputName.isEmpty()
                                                     ? QString()
                                                     : QStringLiteral(" (%1)").arg(inputName)) +
                                                QStringLiteral(" to ") + outputText);
        }
    }
}

bool CrosspointPanel::IsChecked(int output, int input) const
{
    // Ports out of range read as unchecked.
    return IsPort(output) && IsPort(input) && checks_[output - 1][input - 1];
}

QString CrosspointPanel::DisplayText(int output) const
{
    return IsPort(output) ? displayTexts_[output - 1] : QString();
}

QPushButton& CrosspointPanel::InputButton(int output, int input) const
{
    // Ports are 1-based and not checked here. The fixed layout holds only kShownPorts each way, so
    // larger numbers need the grid shown.
    return ShowsGrid() ? *gridButtons_[output - 1][input - 1]
                       : *inputButtons_[output - 1][input - 1];
}

SkinButton& CrosspointPanel::StepButton(int output, bool next) const
{
    return *stepButtons_[output - 1][next ? 1 : 0];
}

DigitDisplay& CrosspointPanel::Display(int output) const
{
    return *displays_[output - 1];
}
