/*
 * Stands between the program under test and six kernel32 calls so that a test can make a chosen
 * call fail, reorder read completions and log the reads. Install swaps the import table entries
 * and keeps the previous functions, to which the hooks forward. An overlapped read is entered in
 * g_reads by HookReadFile, and its completion leaves through HookGetQueuedCompletionStatus, at
 * once or by way of g_held and g_ready when an order is set. g_lock guards the test state these
 * share and is released around the system calls.
 */
#include "tests/windows/digester_hooks.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

#include "tests/windows/import_hooks.h"

namespace digester_hooks {
namespace {

using GetFileSizeExFn = BOOL(WINAPI*)(HANDLE, PLARGE_INTEGER);
using CreateIoCompletionPortFn = HANDLE(WINAPI*)(HANDLE, HANDLE, ULONG_PTR, DWORD);
using VirtualAllocFn = LPVOID(WINAPI*)(LPVOID, SIZE_T, DWORD, DWORD);
using PostQueuedCompletionStatusFn = BOOL(WINAPI*)(HANDLE, DWORD, ULONG_PTR, LPOVERLAPPED);
using GetQueuedCompletionStatusFn = BOOL(WINAPI*)(HANDLE, LPDWORD, PULONG_PTR, LPOVERLAPPED*, DWORD);
using ReadFileFn = BOOL(WINAPI*)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);

GetFileSizeExFn g_getFileSizeEx;
CreateIoCompletionPortFn g_createIoCompletionPort;
VirtualAllocFn g_virtualAlloc;
PostQueuedCompletionStatusFn g_postQueuedCompletionStatus;
GetQueuedCompletionStatusFn g_getQueuedCompletionStatus;
ReadFileFn g_readFile;

// One dequeued completion, kept with its own last error because it may be handed out by a later
// call than the one that dequeued it.
struct Packet {
    BOOL ok;
    DWORD error;
    DWORD bytes;
    ULONG_PTR key;
    OVERLAPPED* overlapped;
};

// Faults are picked when the read is issued and applied in Deliver, so the nth read is counted in
// issue order, whatever order the completions take.
struct ReadState {
    bool error = false;
    bool shortened = false;
};

std::mutex g_lock;
// Calls left until each fault strikes; 0 means none is pending. The size relies on ShortRead being
// the last enumerator.
int g_countdown[static_cast<int>(Fault::ShortRead) + 1];
std::vector<int> g_order;
LONGLONG g_surplus = 0;
std::function<void(HANDLE)> g_observer;
std::map<OVERLAPPED*, ReadState> g_reads;  // accepted reads not yet handed back
// Drops when a packet is dequeued, while the g_reads entry stays until delivery, so held reads
// count there but not here.
long g_atPort = 0;                          // accepted reads whose completion is still in the port
std::vector<Packet> g_held;
std::deque<Packet> g_ready;
ReadLog g_log;

// Needs g_lock held. Set to 3, the counter goes to 2 and 1 without effect, then to 0, which
// returns true; it stays at 0, so a fault strikes once.
bool TakeFault(Fault fault)
{
    int& left = g_countdown[static_cast<int>(fault)];
    return left > 0 && --left == 0;
}

// The cast comes before the shift because a DWORD has only 32 bits: OffsetHigh 1 with Offset 0
// gives 4294967296.
LONGLONG OffsetOf(const OVERLAPPED* o) { return (static_cast<LONGLONG>(o->OffsetHigh) << 32) | o->Offset; }

// Called with g_lock held: the held completions go to the ready queue in the order asked for.
void ReleaseHeld()
{
    std::sort(g_held.begin(), g_held.end(),
              [](const Packet& a, const Packet& b) { return OffsetOf(a.overlapped) < OffsetOf(b.overlapped); });
    std::vector<bool> taken(g_held.size());
    for (int rank : g_order) {
        // Ranks out of range or repeated are skipped, so a short group still works: two held
        // packets under the order 3, 2, 1, 0 come out as 1, 0.
        if (rank >= 0 && static_cast<size_t>(rank) < g_held.size() && !taken[rank]) {
            g_ready.push_back(g_held[rank]);
            taken[rank] = true;
        }
    }
    // Packets the order did not name follow by offset, so no completion is lost.
    for (size_t i = 0; i < g_held.size(); ++i) {
        if (!taken[i])
            g_ready.push_back(g_held[i]);
    }
    g_held.clear();
}

BOOL WINAPI HookGetFileSizeEx(HANDLE file, PLARGE_INTEGER size)
{
    LONGLONG surplus = 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (TakeFault(Fault::FileSize)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        surplus = g_surplus;
    }
    const BOOL ok = g_getFileSizeEx(file, size);
    if (ok)
        size->QuadPart += surplus;
    return ok;
}

HANDLE WINAPI HookCreateIoCompletionPort(HANDLE file, HANDLE port, ULONG_PTR key, DWORD threads)
{
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // The one system call both creates ports and associates files; an invalid file handle
        // marks creation, and the two are counted apart.
        if (TakeFault(file == INVALID_HANDLE_VALUE ? Fault::CreatePort : Fault::AssociatePort)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    }
    return g_createIoCompletionPort(file, port, key, threads);
}

LPVOID WINAPI HookVirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protect)
{
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (TakeFault(Fault::VirtualAlloc)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    return g_virtualAlloc(address, size, type, protect);
}

BOOL WINAPI HookPostQueuedCompletionStatus(HANDLE port, DWORD bytes, ULONG_PTR key, LPOVERLAPPED overlapped)
{
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (TakeFault(Fault::PostPacket)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
        }
    }
    return g_postQueuedCompletionStatus(port, bytes, key, overlapped);
}

// Only overlapped reads are the digester's; the tests' own plain reads pass untouched.
BOOL WINAPI HookReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped)
{
    if (overlapped == nullptr)
        return g_readFile(file, buffer, size, read, overlapped);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (TakeFault(Fault::ReadIssue)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        ReadState state;
        state.error = TakeFault(Fault::ReadError);
        state.shortened = TakeFault(Fault::ShortRead);
        // Entered before the read starts, since its completion may be in the port
        // before ReadFile returns.
        g_reads[overlapped] = state;
        ++g_atPort;
    }
    const BOOL ok = g_readFile(file, buffer, size, read, overlapped);
    // Saved at once, since the locking, logging and observer below may change the last error; it
    // is restored before returning.
    const DWORD error = GetLastError();
    std::function<void(HANDLE)> observer;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // An overlapped read that returns FALSE with ERROR_IO_PENDING was accepted and will still
        // complete.
        if (ok || error == ERROR_IO_PENDING) {
            ++g_log.issued;
            g_log.offsets.push_back(OffsetOf(overlapped));
            g_log.mostInFlight = std::max(g_log.mostInFlight, static_cast<int>(g_reads.size()));
        } else {
            // A refused read queues no completion. Left counted, it would keep g_atPort above 0
            // and a partly filled group would never be released.
            g_reads.erase(overlapped);
            --g_atPort;
        }
        // Copied here and called without the lock, so the observer may itself make hooked calls.
        observer = g_observer;
    }
    if (observer && (ok || error == ERROR_IO_PENDING))
        observer(file);
    SetLastError(error);
    return ok;
}

// Hands back one packet: a read's completion with its fault applied.
BOOL Deliver(const Packet& p, LPDWORD bytes, PULONG_PTR key, LPOVERLAPPED* overlapped)
{
    Packet out = p;
    auto it = g_reads.find(p.overlapped);
    if (it != g_reads.end()) {
        if (it->second.error) {
            out.ok = FALSE;
            out.error = ERROR_READ_FAULT;
        }
        if (it->second.shortened) {
            out.bytes /= 2;
            // The OVERLAPPED carries the byte count too, so both are halved to agree: 1048576
            // becomes 524288 in each.
            p.overlapped->InternalHigh /= 2;
        }
        g_reads.erase(it);
    }
    *bytes = out.bytes;
    *key = out.key;
    *overlapped = out.overlapped;
    SetLastError(out.ok ? ERROR_SUCCESS : out.error);
    return out.ok;
}

BOOL WINAPI HookGetQueuedCompletionStatus(HANDLE port, LPDWORD bytes, PULONG_PTR key, LPOVERLAPPED* overlapped,
                                          DWORD timeout)
{
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(g_lock);
            // With nothing left at the port the group cannot grow, so it is released short;
            // waiting for more would block.
            if (!g_held.empty() && g_atPort == 0)
                ReleaseHeld();
            if (!g_ready.empty()) {
                const Packet p = g_ready.front();
                g_ready.pop_front();
                return Deliver(p, bytes, key, overlapped);
            }
        }
        Packet p{};
        p.ok = g_getQueuedCompletionStatus(port, &p.bytes, &p.key, &p.overlapped, timeout);
        p.error = GetLastError();
        std::lock_guard<std::mutex> lock(g_lock);
        // Failed waits and packets that belong to no recorded read, such as posted ones, pass
        // through without faults or reordering.
        if (p.overlapped == nullptr || g_reads.count(p.overlapped) == 0) {
            *bytes = p.bytes;
            *key = p.key;
            *overlapped = p.overlapped;
            SetLastError(p.error);
            return p.ok;
        }
        --g_atPort;
        if (g_order.empty())
            return Deliver(p, bytes, key, overlapped);
        g_held.push_back(p);
        // A full group moves to g_ready, and the next turn of the loop hands out its first packet.
        if (g_held.size() >= g_order.size())
            ReleaseHeld();
    }
}

}  // namespace

// Call once, before other threads make these calls: a second call would store the hooks as the
// previous functions, and they would call themselves.
void Install()
{
    g_getFileSizeEx = reinterpret_cast<GetFileSizeExFn>(
        ReplaceImport("kernel32.dll", "GetFileSizeEx", reinterpret_cast<void*>(&HookGetFileSizeEx)));
    g_createIoCompletionPort = reinterpret_cast<CreateIoCompletionPortFn>(
        ReplaceImport("kernel32.dll", "CreateIoCompletionPort", reinterpret_cast<void*>(&HookCreateIoCompletionPort)));
    g_virtualAlloc = reinterpret_cast<VirtualAllocFn>(
        ReplaceImport("kernel32.dll", "VirtualAlloc", reinterpret_cast<void*>(&HookVirtualAlloc)));
    g_postQueuedCompletionStatus = reinterpret_cast<PostQueuedCompletionStatusFn>(ReplaceImport(
        "kernel32.dll", "PostQueuedCompletionStatus", reinterpret_cast<void*>(&HookPostQueuedCompletionStatus)));
    g_getQueuedCompletionStatus = reinterpret_cast<GetQueuedCompletionStatusFn>(ReplaceImport(
        "kernel32.dll", "GetQueuedCompletionStatus", reinterpret_cast<void*>(&HookGetQueuedCompletionStatus)));
    g_readFile = reinterpret_cast<ReadFileFn>(
        ReplaceImport("kernel32.dll", "ReadFile", reinterpret_cast<void*>(&HookReadFile)));
}

void InjectFault(Fault fault, int nth)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_countdown[static_cast<int>(fault)] = nth;
}

void SetCompletionOrder(std::vector<int> order)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_order = std::move(order);
}

void SetLengthSurplus(LONGLONG bytes)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_surplus = bytes;
}

void SetReadObserver(std::function<void(HANDLE file)> observer)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_observer = std::move(observer);
}

// Leaves the log and any undelivered packets alone; held ones still go out once g_atPort reaches
// 0.
void Clear()
{
    std::lock_guard<std::mutex> lock(g_lock);
    std::fill(std::begin(g_countdown), std::end(g_countdown), 0);
    g_order.clear();
    g_surplus = 0;
    g_observer = nullptr;
}

// Copies and resets under one lock, so no read falls between two logs.
ReadLog TakeReadLog()
{
    std::lock_guard<std::mutex> lock(g_lock);
    ReadLog log = g_log;
    g_log = ReadLog{};
    return log;
}

}  // namespace digester_hooks
