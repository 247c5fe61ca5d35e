#include "platform/stop_signals.h"

#include <csignal>

namespace {
volatile std::sig_atomic_t received = 0;

void on_stop_signal(int signal) { received = signal; }
}  // namespace

void stop_signals_install() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A sound sink or pipe that goes away reports a write error instead of
    // ending the program.
    std::signal(SIGPIPE, SIG_IGN);
}

int stop_signal_received() { return received; }

int stop_signal_exit_status(int status) { return received ? 128 + received : status; }
