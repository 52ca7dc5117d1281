#pragma once

#include <functional>

class QWidget;

// Runs `action` once, from the event loop, just after `widget` is first
// painted: work the first frame need not wait for.
void RunAfterFirstPaint(QWidget& widget, std::function<void()> action);
