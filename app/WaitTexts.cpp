/*
 * Builds the wait popup's text from a family's verb followed by one, two or three spaced dots.
 */
#include "WaitTexts.h"

namespace {
QString Verb(WaitFamily family)
{
    switch (family) {
    case WaitFamily::Setting:
        return QStringLiteral("Setting");
    case WaitFamily::Copying:
        return QStringLiteral("Copying");
    case WaitFamily::Downloading:
        return QStringLiteral("Downloading");
    case WaitFamily::GettingStatus:
        return QStringLiteral("Getting status");
    case WaitFamily::PleaseWait:
        return QStringLiteral("Please wait");
    }
    return {};
}
} // namespace

QString WaitText(WaitFamily family, int step)
{
    switch (step) {
    case 1:
        return Verb(family) + QStringLiteral(" .    ");
    case 2:
        return Verb(family) + QStringLiteral(" . .  ");
    // Step 3 and any other value, including 0, give three dots. The trailing spaces give every
    // step a six-character tail.
    default:
        return Verb(family) + QStringLiteral(" . . .");
    }
}
