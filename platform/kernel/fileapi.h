// Files opened for reading and overlapped reads. Only what the digester calls: a file
// is opened read-only (nothing is ever opened for writing), its length queried, and
// positioned reads are started whose completions go to the completion port the file
// is associated with (see iocp.h).
#pragma once

#include "platform/base/types.h"
#include "platform/kernel/handle.h"

// The header of an overlapped read. Offset/OffsetHigh name the file position; when the
// read completes, InternalHigh holds the bytes read and Internal the error code of the
// read (0 when it succeeded). hEvent is not used: completions go to the port.
struct OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

// CancelIoEx found no read in flight to cancel.
constexpr DWORD ERROR_NOT_FOUND = 1168;

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD FILE_SHARE_READ = 0x00000001u;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080u;
constexpr DWORD FILE_FLAG_NO_BUFFERING = 0x20000000u;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000u;

// Opens an existing regular file for reading. Anything else (a folder, FIFO, socket or
// device, write access, creation) fails with INVALID_HANDLE_VALUE; opening never blocks,
// and what is not a regular file is never read.
// With FILE_FLAG_NO_BUFFERING the reads keep the file's data out of the system cache
// as far as the kernel and file system allow.
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);

constexpr DWORD FILE_TYPE_UNKNOWN = 0;
constexpr DWORD FILE_TYPE_DISK = 1;

// What the handle reads from: FILE_TYPE_DISK for a file on a file system, which every
// file CreateFileW opens is, since it opens only regular files (where the system would
// also open devices, FILE_TYPE_CHAR, and pipes, FILE_TYPE_PIPE); FILE_TYPE_UNKNOWN
// with ERROR_INVALID_HANDLE when it is no file.
DWORD GetFileType(HANDLE hFile);

// The file's length now. The first call after the open, before any read, answers with
// the length the open found, without asking the system again.
BOOL GetFileSizeEx(HANDLE hFile, LARGE_INTEGER* lpFileSize);

// Starts a read at the position in lpOverlapped of a file associated with a completion
// port. When the read is under way it returns FALSE with GetLastError() ==
// ERROR_IO_PENDING and its completion comes through the port; any other error means the
// read was refused and no completion will come.
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped);

// Cancels the reads of the file still in flight (all of them when lpOverlapped is null).
// Each still completes through the port, with ERROR_OPERATION_ABORTED if it was stopped
// in time or with its data if it had already finished.
BOOL CancelIoEx(HANDLE hFile, LPOVERLAPPED lpOverlapped);
