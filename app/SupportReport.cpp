/*
 * Builds one plain-text support report. It lists the program and Qt versions, the link, the matrix
 * identity and the recent messages, then gives one line per trace record. Each record line is the
 * wall-clock time, then the link text, then the decoded trace text.
 */
#include "SupportReport.h"

#include <QDateTime>

QString SupportReportText(const SupportFacts& facts, const TraceRing& trace)
{
    QString text = QStringLiteral("Matrix Controller support report\n\n");
    text += QStringLiteral("Program version: %1\n").arg(facts.version);
    text += QStringLiteral("Qt version: %1\n").arg(QString::fromLatin1(qVersion()));
    text += QStringLiteral("Link: %1\n").arg(facts.link);
    text += QStringLiteral("Matrix: %1\n")
                .arg(facts.device.isEmpty() ? QStringLiteral("not read") : facts.device);
    text += QStringLiteral("\nLast messages:\n");
    for (const QString& message : facts.messages)
        text += QStringLiteral("  %1\n").arg(message);
    if (facts.messages.isEmpty())
        text += QStringLiteral("  none\n");
    // The heading gives the ring's current size, plus a count of older records when any were
    // dropped.
    text += QStringLiteral("\nLast %1 records").arg(trace.Size());
    if (trace.Dropped() > 0)
        text += QStringLiteral(" (%1 older ones dropped)").arg(trace.Dropped());
    text += QStringLiteral(":\n");
    for (qsizetype i = 0; i < trace.Size(); ++i) {
        const TraceRecord& record = trace.At(i);
        text +=
            QDateTime::fromMSecsSinceEpoch(record.wallMs).toString(QStringLiteral("HH:mm:ss.zzz")) +
            QLatin1Char(' ') + LinkText(record) + QLatin1Char(' ') +
            TraceText(record).section(QLatin1Char(' '), 1) + QLatin1Char('\n');
    }
    return text;
}
