#include "platform/web/web_threads.h"

#include <emscripten.h>
#include <emscripten/fiber.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/kernel.h"

struct ThreadObject {
    emscripten_fiber_t fiber{};
    ThreadProc procedure = nullptr;
    void* argument = nullptr;
    void* c_stack = nullptr;
    void* unwind_stack = nullptr;
    double wake_at_ms = 0;
    bool ended = false;
};

namespace {
// The mixing thread goes as deep as a block fill; Asyncify keeps only the
// few frames between the fiber's entry and its Sleep.
constexpr size_t kCStackBytes = 512 * 1024;
constexpr size_t kUnwindStackBytes = 16 * 1024;
constexpr double kNoWakeMs = 1e9;

emscripten_fiber_t main_fiber;
char main_unwind_stack[kUnwindStackBytes];
bool main_fiber_ready = false;
ThreadObject* running = nullptr;  // the thread inside its slice; null on the page's thread
std::vector<ThreadObject*> threads;

void thread_entry(void* argument) {
    auto* thread = static_cast<ThreadObject*>(argument);
    thread->procedure(thread->argument);
    thread->ended = true;
    running = nullptr;
    // A fiber must not return: it hands back to the page's thread for good.
    emscripten_fiber_swap(&thread->fiber, &main_fiber);
}

void run_slice(ThreadObject* thread) {
    if (thread->ended) return;
    running = thread;
    emscripten_fiber_swap(&main_fiber, &thread->fiber);
    running = nullptr;
}
}  // namespace

HANDLE CreateThread(ThreadProc procedure, void* argument) {
    if (!main_fiber_ready) {
        emscripten_fiber_init_from_current_context(&main_fiber, main_unwind_stack, sizeof main_unwind_stack);
        main_fiber_ready = true;
    }
    auto* thread = new ThreadObject;
    thread->procedure = procedure;
    thread->argument = argument;
    thread->c_stack = std::malloc(kCStackBytes);
    thread->unwind_stack = std::malloc(kUnwindStackBytes);
    emscripten_fiber_init(&thread->fiber, thread_entry, thread, thread->c_stack, kCStackBytes, thread->unwind_stack,
                          kUnwindStackBytes);
    threads.push_back(thread);
    return thread;
}

// Every slice is as urgent as the page's own work; there is nothing to raise.
BOOL SetThreadPriority(HANDLE thread, int) { return thread ? TRUE : FALSE; }

void CloseThread(HANDLE thread) {
    if (!thread) return;
    while (!thread->ended) run_slice(thread);
    threads.erase(std::remove(threads.begin(), threads.end(), thread), threads.end());
    std::free(thread->c_stack);
    std::free(thread->unwind_stack);
    delete thread;
}

void Sleep(DWORD milliseconds) {
    if (ThreadObject* thread = running) {
        thread->wake_at_ms = emscripten_get_now() + milliseconds;
        running = nullptr;
        emscripten_fiber_swap(&thread->fiber, &main_fiber);
        return;
    }
    // The page's thread: others run while it waits.
    const double until = emscripten_get_now() + milliseconds;
    do {
        web_threads_run();
        emscripten_sleep(static_cast<unsigned>(std::clamp(until - emscripten_get_now(), 0.0, 5.0)));
    } while (emscripten_get_now() < until);
}

void web_threads_run() {
    // A copy: a slice may end its thread, and CloseThread runs on the page's thread only.
    const std::vector<ThreadObject*> current = threads;
    for (ThreadObject* thread : current) run_slice(thread);
}

double web_threads_next_wake_ms() {
    double wake = kNoWakeMs;
    const double now = emscripten_get_now();
    for (const ThreadObject* thread : threads) {
        if (!thread->ended) wake = std::min(wake, std::max(0.0, thread->wake_at_ms - now));
    }
    return wake;
}
