// Test-only controls of the kernel layer: faults injected into the calls the digester
// makes, completions held back and released in a chosen order, and what the layer
// chose for a file or a port. Not for the program itself.
#pragma once

#include <vector>

#include "platform/base/types.h"
#include "tests/digest/digester_faults.h"

namespace quillet::kernel {

// How the reads of a file opened with FILE_FLAG_NO_BUFFERING keep its data out of the
// system cache. QUILLET_READ_MODE=uncached|direct|buffered forces one (the open fails
// when the kernel refuses the forced one); QUILLET_IO_ENGINE=uring|threads forces the
// engine under the completion ports (creating a port fails when io_uring is refused).
enum class ReadMode { Uncached, Direct, Buffered };

}  // namespace quillet::kernel

namespace quillet::kernel::testing {

// The digester's faults, named once for this layer's hooks and the Windows tests' ones.
using Fault = digester_faults::Fault;

// The nth call of that kind from now on (1: the next one) fails; 0 disarms it. For the
// read faults, the nth read that ReadFile is asked for.
void InjectFault(Fault fault, int nth);
void ClearFaults();

// Read completions are held back until order.size() of them have arrived on a port (or
// fewer, when every read in flight on that port is held, so nothing waits for a
// completion that cannot come) and then queued in the given order: order[i] is the
// rank, by file offset within the held group, of the i-th one queued. {3, 2, 1, 0}
// holds four and releases them last first. An empty order queues completions as they
// arrive.
void SetCompletionOrder(std::vector<int> order);

// Reads accepted by ReadFile since the process started.
long ReadsIssued();

// The read mode chosen when the file was opened.
ReadMode FileReadMode(HANDLE file);
// TRUE when the port's reads go to io_uring, FALSE when to the reader threads.
BOOL PortUsesUring(HANDLE port);

}  // namespace quillet::kernel::testing
