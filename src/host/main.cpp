#include "host/command_line.h"
#include "host/host.h"
#include "platform/kernel.h"
#include "platform/stop_signals.h"

int main(int argc, char** argv) {
    DisplayMode mode;
    const int status = host_parse_command_line(argc, argv, &mode);
    if (status >= 0) return status;
    display_mode_set(mode);
    // Ctrl-C and SIGTERM end the presentation as Escape does: song stopped,
    // device closed, effects cleaned up; then the shell hears of the signal.
    stop_signals_install();
    ExitProcess(static_cast<UINT>(stop_signal_exit_status(host_run())));
}
