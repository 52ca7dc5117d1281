/*
 * Checks text for a dotted-quad IPv4 address, and for one in the loopback range.
 */
#include "Ipv4Text.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

bool IsDottedIpv4(const QString& text)
{
    static const QRegularExpression dotted(
        QStringLiteral("^[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}$"));
    if (!dotted.match(text).hasMatch())
        return false;
    const QStringList parts = text.split(QLatin1Char('.'));
    // The regex already limits each part to one to three digits, so only values above 255, like
    // "300", are left to reject here.
    return std::all_of(parts.begin(), parts.end(),
                       [](const QString& part) { return part.toInt() <= 255; });
}

bool IsLoopbackIpv4(const QString& text)
{
    return IsDottedIpv4(text) && text.section(QLatin1Char('.'), 0, 0).toInt() == 127;
}
