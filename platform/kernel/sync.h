// Events: the kernel's waitable flags. An event handle is a kernel object like any
// other: WaitForSingleObject waits on it (with a time-out), WaitForMultipleObjects on the
// first of several, CloseHandle releases it.
#pragma once

#include "platform/base/types.h"
#include "platform/kernel/handle.h"

// Only unnamed events exist here (lpName must be null); the security attributes are
// not looked at. A manual-reset event stays signalled until ResetEvent; an auto-reset
// one lets exactly one waiter through per SetEvent. Null on failure (last error set).
HANDLE CreateEventW(LPVOID lpEventAttributes, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);

// Waits until any one of the events is signalled (bWaitAll must be FALSE: nothing here
// waits for all) or the time runs out: WAIT_OBJECT_0 + the index of the first signalled
// one, which an auto-reset event lets through as a single wait would; WAIT_TIMEOUT; or
// WAIT_FAILED when a handle is no event. Only events can be waited on together.
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds);
