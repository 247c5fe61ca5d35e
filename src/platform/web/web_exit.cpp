// A page cannot close itself: the end of the process is the end of this
// run, which the page answers with its closing screen.
#include <emscripten.h>

#include <cstdlib>

#include "platform/kernel.h"

// clang-format off
EM_JS(void, web_run_ended, (unsigned code), { Module.platform.runEnded(Module, code); });
// clang-format on

void ExitProcess(UINT exit_code) {
    web_run_ended(exit_code);
    std::exit(static_cast<int>(exit_code));
}
