// Counter, threads, sleeping and process exit, shaped like the kernel calls
// the presentation and the player make.
#pragma once
#if defined(_WIN32)
#include "platform/win_types.h"

// The shapes the presentation calls, over the real kernel calls.
BOOL QueryPerformanceFrequency(int64_t* frequency);
BOOL QueryPerformanceCounter(int64_t* counter);
using ThreadProc = LPTHREAD_START_ROUTINE;
HANDLE CreateThread(ThreadProc procedure, void* argument);
// Waits for the thread to end and closes its handle.
void CloseThread(HANDLE thread);
#else
#include "platform/win_types.h"

BOOL QueryPerformanceFrequency(int64_t* frequency);
BOOL QueryPerformanceCounter(int64_t* counter);

void Sleep(DWORD milliseconds);

using ThreadProc = DWORD (*)(void* argument);
struct ThreadObject;
using HANDLE = ThreadObject*;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;

HANDLE CreateThread(ThreadProc procedure, void* argument);
// Best effort: raising priority may need rights the process lacks.
BOOL SetThreadPriority(HANDLE thread, int priority);
// Joins the thread and frees the handle.
void CloseThread(HANDLE thread);

[[noreturn]] void ExitProcess(UINT exit_code);
#endif
