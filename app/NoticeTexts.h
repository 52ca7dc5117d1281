#pragma once

#include "Notice.h"

#include <QString>

// The desktop's words for each notice: the one place they are chosen.
QString NoticeText(const Notice& notice);
