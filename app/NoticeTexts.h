#pragma once

#include "Notice.h"
#include "Outcome.h"

#include <QString>

// The desktop's words for each notice: the one place they are chosen.
QString NoticeText(const Notice& notice);
// The line beside a notice: the reason, with what the operator does about a
// link that is not up, on which page.
QString ReasonText(const QString& reason, LinkNeed need);
