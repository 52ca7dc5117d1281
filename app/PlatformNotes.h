#pragma once

// Keeps out of the log what a display plug-in says it cannot do (raise a
// window, size hints, ... under offscreen or minimal): nothing is wrong, and
// nothing can be done about it. Every other message goes on as before.
void QuietPlatformLimits();
