// The presentation's lifetime, from window to teardown, and its frame.
#pragma once

// Runs the presentation from window to teardown and returns the exit code.
int host_run();
// The process entry: host_run, then the process ends with its code.
[[noreturn]] void host_main();
void host_frame();
