// Threads, sleeping and process exit on the C++ standard library.
#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/kernel.h"

struct ThreadObject {
    std::thread thread;
};

void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

HANDLE CreateThread(ThreadProc procedure, void* argument) {
    auto* handle = new ThreadObject;
    handle->thread = std::thread([procedure, argument] { procedure(argument); });
    return handle;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
    if (!thread) return FALSE;
    if (priority < THREAD_PRIORITY_TIME_CRITICAL) return TRUE;
    sched_param param{};
    param.sched_priority = sched_get_priority_max(SCHED_FIFO);
    // Without real-time rights the thread keeps the priority it has, and the caller hears FALSE.
    return pthread_setschedparam(thread->thread.native_handle(), SCHED_FIFO, &param) == 0 ? TRUE : FALSE;
}

void CloseThread(HANDLE thread) {
    if (!thread) return;
    if (thread->thread.joinable()) thread->thread.join();
    delete thread;
}

void ExitProcess(UINT exit_code) { std::exit(static_cast<int>(exit_code & 0xFF)); }
