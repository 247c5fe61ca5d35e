// The two-argument thread start the presentation and the player use, on the
// real CreateThread.
#include "platform/kernel.h"

HANDLE CreateThread(ThreadProc procedure, void* argument) {
    return ::CreateThread(nullptr, 0, procedure, argument, 0, nullptr);
}

void CloseThread(HANDLE thread) {
    if (!thread) return;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}
