#pragma once

class QWidget;

// With MATRIX_REPORT_FIRST_FRAME set, prints "first-frame" on standard output
// once `window`'s first frame is painted and shown: how benchmarks time a
// start from outside.
void ReportFirstFrameIfAsked(QWidget& window);
