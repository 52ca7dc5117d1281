#pragma once

#include <QStringList>

// The presets by the names scripts give them, in the order of the preset
// numbers (index 0 is preset 1); the last is the device's default EDID.
inline QStringList EdidPresetNames()
{
    QStringList names;
    for (const char* format : {"1080i", "1080p", "3d", "4k2k"}) {
        for (const char* audio : {"stereo", "dolby", "hd"})
            names << QStringLiteral("%1-%2").arg(QLatin1String(format), QLatin1String(audio));
    }
    names << QStringLiteral("dvi-1024x768") << QStringLiteral("dvi-1920x1080")
          << QStringLiteral("dvi-1920x1200") << QStringLiteral("default");
    return names;
}
