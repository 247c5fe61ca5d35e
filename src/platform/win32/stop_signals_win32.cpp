// Ctrl-C and Ctrl-Break in the console (and the C runtime's SIGTERM) as a
// request to stop, with the same exit status as on other systems.
#include <csignal>

#include "platform/stop_signals.h"

namespace {
volatile std::sig_atomic_t received = 0;

void on_stop_signal(int signal) {
    received = signal;
    // The C runtime resets the handler after each signal.
    std::signal(signal, on_stop_signal);
}
}  // namespace

void stop_signals_install() {
    std::signal(SIGINT, on_stop_signal);
    std::signal(SIGTERM, on_stop_signal);
    std::signal(SIGBREAK, on_stop_signal);
}

int stop_signal_received() { return received; }

int stop_signal_exit_status(int status) { return received ? 128 + received : status; }
