#pragma once

// What a wait popup says is under way; each animates through three steps
// with one, two and three dots.
enum class WaitFamily { Setting, Copying, Downloading, GettingStatus, PleaseWait };

constexpr int kWaitSteps = 3;

// The step after `step`, wrapping 3 -> 1 (and starting at 1 from 0).
constexpr int NextWaitStep(int step)
{
    return step >= kWaitSteps ? 1 : step + 1;
}
