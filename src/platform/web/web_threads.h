// Threads on a page without shared memory. Each thread is a fiber that the
// page's one real thread runs whenever it waits: every frame, and on a
// timer while frames do not come (a hidden tab). A thread runs until its
// next Sleep, so the code written for threads (the player's mixing thread)
// runs unchanged, a slice at a time.
#pragma once
#include <cstdint>

// Runs every thread for one slice.
void web_threads_run();
// Milliseconds until the earliest sleeping thread wants to run again; a
// large number when there is none.
double web_threads_next_wake_ms();
