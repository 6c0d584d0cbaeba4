// Events: the kernel's waitable flags. An event handle is a kernel object like any
// other: WaitForSingleObject waits on it (with a time-out), CloseHandle releases it.
#pragma once

#include "platform/base/types.h"
#include "platform/kernel/handle.h"

// Only unnamed events exist here (lpName must be null); the security attributes are
// not looked at. A manual-reset event stays signalled until ResetEvent; an auto-reset
// one lets exactly one waiter through per SetEvent. Null on failure (last error set).
HANDLE CreateEventW(LPVOID lpEventAttributes, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);
