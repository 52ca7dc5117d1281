/*
 * Checks the variable once, then leaves the print to run after the window's first paint.
 */
#include "FirstFrameReport.h"

#include "AfterFirstPaint.h"

#include <QtGlobal>

#include <cstdio>

void ReportFirstFrameIfAsked(QWidget& window)
{
    if (!qEnvironmentVariableIsSet("MATRIX_REPORT_FIRST_FRAME"))
        return;
    RunAfterFirstPaint(window, [] {
        std::puts("first-frame");
        // Flushed at once, since piped standard output is buffered.
        std::fflush(stdout);
    });
}
