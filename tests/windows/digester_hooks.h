// What the digester's tests on Windows do to the system calls it makes, through the
// test program's own import table: the faults and completion orders the Linux layer's
// test hooks give, and Windows' own rules where Wine is kinder than Windows.
//
// - Unbuffered reads (a file opened with FILE_FLAG_NO_BUFFERING): offset, length and
//   buffer address must be multiples of the sector size, else ReadFile fails with
//   ERROR_INVALID_PARAMETER. The sector is taken as 4096 bytes, the largest that disks
//   in use have (512 and 4096): what passes here passes on every volume.
// - A read that starts at or past the end fails with ERROR_HANDLE_EOF, at once or on
//   completion as the test chooses: Windows documents both.
// - Reads are really in flight: ReadFile only queues the request. Nothing is written
//   into the buffer until the hooks release the read, when the digester has nothing
//   else to take from its port, or in a chosen order; only then is the file read into
//   the buffer and the completion queued. CancelIoEx completes the reads it finds with
//   ERROR_OPERATION_ABORTED, at the next wait on their port, as the system's
//   cancellation comes later than the call. A buffer released (VirtualFree) while a read
//   into it is in flight is a breach, and that read is then never carried out.
// - Files, ports and events are counted as they are opened and closed.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "tests/digest/digester_faults.h"

namespace digester_hooks {

// Every fault but ReadHang, which only the Linux layer gives.
using Fault = digester_faults::Fault;

// The sector size the unbuffered rules are held to.
constexpr DWORD kSectorSize = 4096;

// Replaces the calls; they behave as the system's under the rules above until told
// otherwise.
void Install();

// The nth call of that kind from now on (1: the next one) fails. For the read faults,
// the nth read that ReadFile is asked for.
void InjectFault(Fault fault, int nth);

// Reads are held until order.size() of them are in flight on a port (or fewer, when the
// digester waits with nothing else in its port) and then released in the given order:
// order[i] is the rank, by file offset within the held group, of the i-th one released.
// An empty order releases the oldest read each time the digester waits with nothing
// else in its port.
void SetCompletionOrder(std::vector<int> order);

// How a read that starts at or past the end fails: ReadFile returns FALSE with
// ERROR_HANDLE_EOF and no completion comes, or the read is accepted and completes with
// ERROR_HANDLE_EOF.
enum class EndOfFile { AtOnce, OnCompletion };
void SetEndOfFile(EndOfFile when);

// GetFileSizeEx says the file is this much longer than it is: it lost its tail after
// its length was read.
void SetLengthSurplus(LONGLONG bytes);

// Called after each read the digester issues, with the file it reads.
void SetReadObserver(std::function<void(HANDLE file)> observer);

// GetFileType answers this for every file the digester opens; 0 leaves the system's
// answer.
void SetFileType(DWORD type);

// Faults, order, end of file (on completion), surplus, observer and file type back to
// none, and reads still held forgotten.
void Clear();

struct ReadLog {
    long issued = 0;                // reads ReadFile accepted
    int mostInFlight = 0;           // most reads accepted and not yet handed back at once
    std::vector<LONGLONG> offsets;  // of the accepted reads, in the order they were issued
    long unaligned = 0;             // unbuffered reads refused for their alignment
};
// The reads since the last call.
ReadLog TakeReadLog();

// What Windows would not survive, since the last call.
struct Breaches {
    long freedUnderRead = 0;  // buffers released with a read into them in flight
    // Waits without end on a port with nothing in it and no read in flight that could
    // fill it: the digester would hang for good. The hooks answer them as a failed
    // port, so that the test goes on.
    long endlessWaits = 0;
    bool operator==(const Breaches&) const = default;
};
Breaches TakeBreaches();

// Reads accepted and not yet completed (cancelled ones count until their completion is
// queued).
long ReadsInFlight();

struct OpenHandles {
    long files = 0;
    long ports = 0;
    long events = 0;
    bool operator==(const OpenHandles&) const = default;
};
// Handles opened through the hooked calls and not yet closed.
OpenHandles CountOpenHandles();

}  // namespace digester_hooks
