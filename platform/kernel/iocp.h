// I/O completion ports: a private queue of packets per port. Finished reads of the files
// associated with a port and the packets posted to it come out in the order they were
// queued.
#pragma once

#include "platform/base/types.h"
#include "platform/kernel/fileapi.h"

using PULONG_PTR = ULONG_PTR*;

// With FileHandle INVALID_HANDLE_VALUE and no ExistingCompletionPort: a new port.
// With a file: associates it with ExistingCompletionPort (or a new port) under
// CompletionKey; a file can be associated once. Returns the port, or null on failure.
HANDLE CreateIoCompletionPort(HANDLE FileHandle, HANDLE ExistingCompletionPort, ULONG_PTR CompletionKey,
                              DWORD NumberOfConcurrentThreads);

BOOL PostQueuedCompletionStatus(HANDLE CompletionPort, DWORD dwNumberOfBytesTransferred, ULONG_PTR dwCompletionKey,
                                LPOVERLAPPED lpOverlapped);

// Takes the next packet, waiting up to dwMilliseconds (INFINITE: for good). TRUE for a
// posted packet or a read that succeeded. FALSE with *lpOverlapped set for a read that
// failed (GetLastError() tells why); FALSE with *lpOverlapped null when no packet came
// in time (WAIT_TIMEOUT) or the port is not valid.
BOOL GetQueuedCompletionStatus(HANDLE CompletionPort, LPDWORD lpNumberOfBytesTransferred, PULONG_PTR lpCompletionKey,
                               LPOVERLAPPED* lpOverlapped, DWORD dwMilliseconds);
