// Threads of the kernel. A thread handle is a kernel object that becomes signalled when
// the thread has ended, so WaitForSingleObject on it waits for the end (with a time-out).
// Threads are started by AfxBeginThread (platform/mfc/thread.h).
#pragma once

#include "platform/base/types.h"
#include "platform/kernel/handle.h"

constexpr DWORD CREATE_SUSPENDED = 0x00000004;

// Priorities as the platform names them. Linux lets an unprivileged program only lower
// a thread's priority, and the program asks for nothing but THREAD_PRIORITY_NORMAL, so
// every thread runs at the normal priority.
constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;

// Lowers the thread's suspend count by one; at zero the thread runs. Returns the count
// before the call, or 0xFFFFFFFF for a handle that is not a thread.
DWORD ResumeThread(HANDLE hThread);

// The calling thread's id (the kernel's thread id); unique while the thread lives.
DWORD GetCurrentThreadId();

// Suspends the calling thread for at least dwMilliseconds (0 yields, INFINITE forever).
void Sleep(DWORD dwMilliseconds);
