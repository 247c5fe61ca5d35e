// The presentation's command line: with no arguments it runs as it always
// has; the options choose how it shows itself.
#pragma once
#include "platform/display_mode.h"

// Reads the options into mode. Returns -1 when the presentation should run,
// or the status to exit with at once (after --help, --version or a usage
// error, which it reports itself).
int host_parse_command_line(int argc, const char* const* argv, DisplayMode* mode);
