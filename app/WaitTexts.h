#pragma once

#include "WaitFamily.h"

#include <QString>

// The wait popup animates through three steps, with one, two and three dots.
constexpr int kWaitSteps = 3;

// The step after `step`, wrapping 3 -> 1 (and starting at 1 from 0).
constexpr int NextWaitStep(int step)
{
    return step >= kWaitSteps ? 1 : step + 1;
}

// The wait popup's text: the verb of `family` at `step` 1..3; step 3 is the
// text a wait popup opens with. Every step of a family has one length.
QString WaitText(WaitFamily family, int step);
