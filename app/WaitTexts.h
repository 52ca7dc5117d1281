#pragma once

#include "WaitFamily.h"

#include <QString>

// The wait popup's text: the verb of `family` at `step` 1..3; step 3 is the
// text a wait popup opens with. Every step of a family has one length.
QString WaitText(WaitFamily family, int step);
