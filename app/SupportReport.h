#pragma once

#include "TraceRing.h"

#include <QString>
#include <QStringList>

// What a support report tells, all of it what the window shows: no user,
// host or file names.
struct SupportFacts {
    QString version;
    // "TCP 192.168.1.50:8000, connected", "serial /dev/ttyUSB0, 19200 8N2, ...".
    QString link;
    // What the matrix said it is, when the FW Upgrade page has asked.
    QString device;
    // The last messages the window showed, oldest first.
    QStringList messages;
};

// One text: the facts, the Qt version, and the records of `trace`.
QString SupportReportText(const SupportFacts& facts, const TraceRing& trace);
