// What the digester's tests on Windows do to the system calls it makes, through the
// test program's own import table: the same faults and completion orders the Linux
// layer's test hooks give, and a log of the reads.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

namespace digester_hooks {

enum class Fault {
    FileSize,       // GetFileSizeEx fails
    CreatePort,     // CreateIoCompletionPort fails to create a port
    AssociatePort,  // CreateIoCompletionPort fails to associate a file
    VirtualAlloc,   // VirtualAlloc returns null
    PostPacket,     // PostQueuedCompletionStatus fails
    ReadIssue,      // ReadFile refuses the read: no completion will come
    ReadError,      // the read is accepted and completes with ERROR_READ_FAULT
    ShortRead,      // the read is accepted and completes with half the bytes it got
};

// Replaces the calls; they behave as the system's until told otherwise.
void Install();

// The nth call of that kind from now on (1: the next one) fails. For the read faults,
// the nth read that ReadFile is asked for.
void InjectFault(Fault fault, int nth);

// Read completions are held back until order.size() of them have arrived (or fewer,
// when every read in flight is held) and then handed out in the given order: order[i]
// is the rank, by file offset within the held group, of the i-th one handed out. An
// empty order hands them out as they arrive.
void SetCompletionOrder(std::vector<int> order);

// GetFileSizeEx says the file is this much longer than it is: it lost its tail after
// its length was read.
void SetLengthSurplus(LONGLONG bytes);

// Called after each read the digester issues, with the file it reads.
void SetReadObserver(std::function<void(HANDLE file)> observer);

// Faults, order, surplus and observer back to none.
void Clear();

struct ReadLog {
    long issued = 0;                // reads ReadFile accepted
    int mostInFlight = 0;           // most reads accepted and not yet handed back at once
    std::vector<LONGLONG> offsets;  // of the accepted reads, in the order they were issued
};
// The reads since the last call.
ReadLog TakeReadLog();

}  // namespace digester_hooks
