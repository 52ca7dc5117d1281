#pragma once

// How long an end-to-end test waits for what it expects: the programs' own
// timers (resends, give-ups) run on the wall clock, and on a busy machine
// they fire late. A test that passes never waits this out; one that fails
// fails here rather than on a slow machine's timing.
constexpr int kEventBoundMs = 30000;
