#include "host/command_line.h"
#include "host/host.h"

int main(int argc, char** argv) {
    DisplayMode mode;
    const int status = host_parse_command_line(argc, argv, &mode);
    if (status >= 0) return status;
    display_mode_set(mode);
    host_main();
}
