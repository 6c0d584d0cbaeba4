// Kernel object handles. Every HANDLE the kernel layer gives out (files, completion
// ports, events, threads) points at one object of the layer; CloseHandle releases it
// whatever its kind, and WaitForSingleObject works on the kinds that can be waited on.
#pragma once

#include "platform/base/types.h"

BOOL CloseHandle(HANDLE hObject);

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);

// Last error of the calling thread, as the platform keeps it. The layer sets it from
// errno in one place (SetLastErrorFromErrno) so callers that look can tell why.
DWORD GetLastError();
void SetLastError(DWORD dwErrCode);

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_HANDLE_EOF = 38;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_OPERATION_ABORTED = 995;
constexpr DWORD ERROR_IO_PENDING = 997;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_DIRECTORY = 267;
