#pragma once

class QWidget;

// With MATRIX_REPORT_FIRST_FRAME set, prints "first-frame" on standard output
// when `window` is first painted: how benchmarks time a start from outside.
void ReportFirstFrameIfAsked(QWidget& window);
