// Threads of the kernel. A thread handle is a kernel object that becomes signalled when
// the thread has ended, so WaitForSingleObject on it waits for the end (with a time-out).
// A thread runs its start routine with its parameter; its exit code is the routine's
// result.
#pragma once

#include "platform/base/types.h"
#include "platform/kernel/handle.h"

constexpr DWORD CREATE_SUSPENDED = 0x00000004;

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID lpThreadParameter);

// Starts a thread (suspended with CREATE_SUSPENDED, until ResumeThread) and hands back
// its handle and, when asked, its id; null with the last error set when it can't be
// had. Security attributes are not supported and ignored.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId);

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

// Milliseconds since the system started, wrapping after 49.7 days.
DWORD GetTickCount();

// Suspends the calling thread for at least dwMilliseconds (0 yields, INFINITE forever).
void Sleep(DWORD dwMilliseconds);
