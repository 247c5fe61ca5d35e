// Ctrl-C (SIGINT) and SIGTERM as a request to stop: a program that installs
// these finishes as after Escape or q, with its usual shut-down, and then
// exits with 128 + the signal's number, as a shell expects of a program
// that a signal ended.
#pragma once

// Also keeps SIGPIPE from ending the program: a vanished sink is an error, not an end.
void stop_signals_install();
// The signal that asked to stop, or 0.
int stop_signal_received();
// 128 + the signal when one asked to stop, otherwise status.
int stop_signal_exit_status(int status);
