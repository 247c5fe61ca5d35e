#include <cstdio>
#include <cstdlib>

#include "host/command_line.h"
#include "host/host.h"
#include "platform/kernel.h"
#include "platform/stop_signals.h"
#include "services/clock.h"

int main(int argc, char** argv) {
    DisplayMode mode;
    const int status = host_parse_command_line(argc, argv, &mode);
    if (status >= 0) return status;
    display_mode_set(mode);
    // Ctrl-C and SIGTERM end the presentation as Escape does: song stopped,
    // device closed, effects cleaned up; then the shell hears of the signal.
    stop_signals_install();
    const int run_status = host_run();
    if (std::getenv("QUILLFEN_CLOCK_REPORT")) {
        // For long-run checks: how the frame clock kept up with the counter.
        const ClockDrift drift = clock_drift();
        std::fprintf(stderr, "quillfen: frame clock %.6f s, counter %.6f s, %llu frames\n", drift.frame_clock_seconds,
                     drift.counter_seconds, static_cast<unsigned long long>(drift.frames));
    }
    ExitProcess(static_cast<UINT>(stop_signal_exit_status(run_status)));
}
