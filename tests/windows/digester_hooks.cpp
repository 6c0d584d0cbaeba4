/*
 * Stands in for the kernel32 calls behind overlapped file reading, so that a test can fail a
 * chosen call, choose the order in which reads complete, and count misuse. Install swaps the
 * imports and must run first, because the hooks forward through the originals it stores. An
 * overlapped ReadFile then only records a Read and reports it pending. The file is read when the
 * caller asks the port for a packet: ToRelease picks the reads, Complete carries them out and
 * posts them on the real port, and Deliver hands one back. Settings, handle tables and logs are
 * shared under g_lock.
 */
#include "tests/windows/digester_hooks.h"

#include <algorithm>
#include <array>
#include <list>
#include <map>
#include <mutex>
#include <set>

#include "tests/windows/import_hooks.h"

namespace digester_hooks {
namespace {

// What the system writes into a header's Internal field.
constexpr ULONG_PTR kStatusPending = 0x00000103;
constexpr ULONG_PTR kStatusEndOfFile = 0xC0000011;
constexpr ULONG_PTR kStatusCancelled = 0xC0000120;
constexpr ULONG_PTR kStatusDeviceDataError = 0xC000009C;

// The system's calls as they were before the hooks went in; the hooks' own work goes
// through these, so it is neither counted nor steered.
struct Originals {
    decltype(&::CreateFileW) createFile;
    decltype(&::CloseHandle) closeHandle;
    decltype(&::GetFileType) getFileType;
    decltype(&::GetFileSizeEx) getFileSizeEx;
    decltype(&::CreateIoCompletionPort) createIoCompletionPort;
    decltype(&::CreateEventW) createEvent;
    decltype(&::VirtualAlloc) virtualAlloc;
    decltype(&::VirtualFree) virtualFree;
    decltype(&::PostQueuedCompletionStatus) postQueuedCompletionStatus;
    decltype(&::GetQueuedCompletionStatus) getQueuedCompletionStatus;
    decltype(&::ReadFile) readFile;
    decltype(&::CancelIoEx) cancelIoEx;
} g_system;

// Kept from a successful CreateFileW until CloseHandle. While port is null, an overlapped read on
// the file is refused.
struct OpenFile {
    DWORD flags = 0;
    HANDLE port = nullptr;  // the port its reads complete on, once associated
    ULONG_PTR key = 0;
};

// A read from ReadFile until the digester takes its completion from the port.
struct Read {
    // A read starts as Held and ends as Queued, either directly or by way of Cancelled. Once
    // Queued it can no longer be cancelled, and Deliver erases it when its packet is taken.
    enum State { Held, Cancelled, Queued } state = Held;
    HANDLE file;
    HANDLE port;
    ULONG_PTR key;
    // The caller's own header. It must stay valid until the completion is posted, because Complete
    // reads the offset from it and writes the result into it.
    OVERLAPPED* overlapped;
    BYTE* buffer;
    DWORD size;
    bool readError = false;
    bool shortened = false;
    bool endOfFile = false;    // past the end: completes with ERROR_HANDLE_EOF
    bool bufferGone = false;   // its buffer was released under it: never carried out
    DWORD error = ERROR_SUCCESS;  // once queued: what the completion says
};

// Not recursive: TakeFault, InFlightLocked and ToRelease expect it to be held already, while
// Complete and Deliver take it themselves.
std::mutex g_lock;
// Calls left until the failing one, per kind of fault; zero means that none is set.
std::array<int, digester_faults::kFaultKinds> g_countdown{};
// Ranks by file offset, in the order the reads are to complete. Its length is also the size of a
// group; when empty, reads go one at a time, oldest first.
std::vector<int> g_order;
EndOfFile g_endOfFile = EndOfFile::OnCompletion;
LONGLONG g_surplus = 0;
DWORD g_fileType = 0;
std::function<void(HANDLE)> g_observer;
std::map<HANDLE, OpenFile> g_files;
std::set<HANDLE> g_ports;
std::set<HANDLE> g_events;
// It has to be a list: ToRelease returns pointers to its elements, and Complete uses them after
// the lock is dropped, while other reads may be added or erased.
std::list<Read> g_reads;  // in the order they were issued
HANDLE g_readDone = nullptr;  // the hooks' own reads wait on it
ReadLog g_log;
Breaches g_breaches;

// Counts one call of the kind, with g_lock held; true when this is the one that fails.
bool TakeFault(Fault fault)
{
    // With 3 set, three calls leave 2, 1 and 0, so the third one fails. The count then stays at
    // zero and later calls pass.
    int& left = g_countdown[static_cast<int>(fault)];
    return left > 0 && --left == 0;
}

// The pattern every call that can be made to fail follows: the injected failure, with
// the error the system would give, or the system's own call.
template <typename Result, typename Call>
Result FaultOrForward(Fault fault, Result failed, DWORD error, Call&& call)
{
    {
        // The lock ends with this block, before the call is made, because some of the forwarded
        // calls take g_lock themselves and would deadlock.
        std::lock_guard<std::mutex> lock(g_lock);
        if (TakeFault(fault)) {
            SetLastError(error);
            return failed;
        }
    }
    return call();
}

// Joins the two halves of the offset: OffsetHigh 1 and Offset 4096 give 4294971392.
LONGLONG OffsetOf(const OVERLAPPED* o) { return (static_cast<LONGLONG>(o->OffsetHigh) << 32) | o->Offset; }

long InFlightLocked()
{
    // A cancelled read still counts as in flight until its completion is queued.
    return static_cast<long>(std::count_if(g_reads.begin(), g_reads.end(), [](const Read& r) { return r.state != Read::Queued; }));
}

// Carries out a released read into its buffer, as the system would have by now, and
// queues its completion on its port. Called without the lock: it reads the file.
void Complete(Read* read)
{
    DWORD got = 0;
    DWORD error = ERROR_SUCCESS;
    // The order decides which outcome wins: cancellation, then end of file, then the injected
    // error. A read whose buffer is gone matches no branch, so nothing is written and it completes
    // with zero bytes.
    if (read->state == Read::Cancelled) {
        error = ERROR_OPERATION_ABORTED;
    } else if (read->endOfFile) {
        error = ERROR_HANDLE_EOF;
    } else if (read->readError) {
        error = ERROR_READ_FAULT;
    } else if (!read->bufferGone) {
        // The file's own read, on a header whose event has its low bit set, so that its
        // completion goes to no port; it is waited for here.
        OVERLAPPED own{};
        own.Offset = read->overlapped->Offset;
        own.OffsetHigh = read->overlapped->OffsetHigh;
        own.hEvent = reinterpret_cast<HANDLE>(reinterpret_cast<ULONG_PTR>(g_readDone) | 1);
        // Immediate success and ERROR_IO_PENDING both go on to GetOverlappedResult, which waits
        // and fills in the byte count. After another error there is nothing to wait for.
        if (!g_system.readFile(read->file, read->buffer, read->size, nullptr, &own) && GetLastError() != ERROR_IO_PENDING)
            error = GetLastError();
        else if (!GetOverlappedResult(read->file, &own, &got, TRUE))
            error = GetLastError();
        // Only the reported count is halved: 65536 bytes read are reported as 32768, though the
        // buffer holds them all.
        if (read->shortened)
            got /= 2;
    }
    // The header is filled in before the packet is posted, so whoever takes the packet finds the
    // result already there.
    read->overlapped->InternalHigh = got;
    read->overlapped->Internal = error == ERROR_SUCCESS            ? 0
                                 : error == ERROR_HANDLE_EOF        ? kStatusEndOfFile
                                 : error == ERROR_OPERATION_ABORTED ? kStatusCancelled
                                                                    : kStatusDeviceDataError;
    {
        // The state must be Queued before the post, since Deliver matches only queued reads and
        // another thread could take the packet at once. After the post, Deliver may have erased
        // the read, so it is not touched again.
        std::lock_guard<std::mutex> lock(g_lock);
        read->error = error;
        read->state = Read::Queued;
    }
    // Posted through the original call, so it does not use up a PostPacket fault meant for the
    // program.
    g_system.postQueuedCompletionStatus(read->port, got, read->key, read->overlapped);
}

// The reads of `port` to release now, in the order they go: those cancelled; else, when
// the digester would wait with nothing in its port (`idle`) or a whole group is held,
// the group in the order asked for, or the oldest read.
std::vector<Read*> ToRelease(HANDLE port, bool idle)
{
    std::vector<Read*> held;
    std::vector<Read*> cancelled;
    for (Read& r : g_reads) {
        if (r.port == port && r.state == Read::Held)
            held.push_back(&r);
        if (r.port == port && r.state == Read::Cancelled)
            cancelled.push_back(&r);
    }
    // Cancelled reads go out alone and at once, whether or not a group is complete.
    if (!cancelled.empty())
        return cancelled;
    // With an order of four and three reads held, nothing goes until the port is idle. With no
    // order set, only an idle port releases a read.
    if (held.empty() || (!idle && (g_order.empty() || held.size() < g_order.size())))
        return {};
    if (g_order.empty())
        return {held.front()};
    // Sorting by offset gives the ranks their meaning. With the order 2, 0, 1 and reads held at 0,
    // 65536 and 131072, they complete as 131072, 0, 65536.
    std::sort(held.begin(), held.end(), [](const Read* a, const Read* b) { return OffsetOf(a->overlapped) < OffsetOf(b->overlapped); });
    std::vector<Read*> out;
    std::vector<bool> taken(held.size());
    for (int rank : g_order) {
        // An idle port can release fewer reads than the order names, so ranks out of range are
        // skipped, as are repeats. With the order 3, 1, 0, 2 and two reads held, rank 1 goes
        // first, then rank 0.
        if (rank >= 0 && static_cast<size_t>(rank) < held.size() && !taken[rank]) {
            out.push_back(held[rank]);
            taken[rank] = true;
        }
    }
    // Reads that the order does not name still have to complete; they follow by offset.
    for (size_t i = 0; i < held.size(); ++i) {
        if (!taken[i])
            out.push_back(held[i]);
    }
    return out;
}

void Release(const std::vector<Read*>& reads)
{
    for (Read* r : reads)
        Complete(r);
}

HANDLE WINAPI HookCreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                              DWORD disposition, DWORD flags, HANDLE templateFile)
{
    const HANDLE file = g_system.createFile(name, access, share, security, disposition, flags, templateFile);
    if (file != INVALID_HANDLE_VALUE) {
        // CreateFileW can leave ERROR_ALREADY_EXISTS behind on success, so the last error is kept
        // across the bookkeeping.
        const DWORD error = GetLastError();
        std::lock_guard<std::mutex> lock(g_lock);
        g_files[file].flags = flags;
        SetLastError(error);
    }
    return file;
}

BOOL WINAPI HookCloseHandle(HANDLE handle)
{
    {
        // The entries go before the handle is closed. Afterwards the system may give the same
        // value to another thread's new handle, whose entry would then be erased.
        std::lock_guard<std::mutex> lock(g_lock);
        g_files.erase(handle);
        g_ports.erase(handle);
        g_events.erase(handle);
    }
    return g_system.closeHandle(handle);
}

DWORD WINAPI HookGetFileType(HANDLE file)
{
    DWORD type = 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // Zero means that no type is set, and the system is asked.
        type = g_fileType;
    }
    return type != 0 ? type : g_system.getFileType(file);
}

BOOL WINAPI HookGetFileSizeEx(HANDLE file, PLARGE_INTEGER size)
{
    // With a surplus of 4096, a file of 1000 bytes reports 5096. HookReadFile checks against the
    // real length, so reads in the surplus meet the end of the file.
    return FaultOrForward(Fault::FileSize, FALSE, ERROR_ACCESS_DENIED, [&] {
        const BOOL ok = g_system.getFileSizeEx(file, size);
        std::lock_guard<std::mutex> lock(g_lock);
        if (ok)
            size->QuadPart += g_surplus;
        return ok;
    });
}

HANDLE WINAPI HookCreateIoCompletionPort(HANDLE file, HANDLE port, ULONG_PTR key, DWORD threads)
{
    // One system call both creates ports and ties files to them. The file argument tells the two
    // apart, so that each can be made to fail separately.
    return FaultOrForward(file == INVALID_HANDLE_VALUE ? Fault::CreatePort : Fault::AssociatePort, HANDLE(nullptr),
                          ERROR_INVALID_PARAMETER, [&] {
        const HANDLE result = g_system.createIoCompletionPort(file, port, key, threads);
        if (result != nullptr) {
            std::lock_guard<std::mutex> lock(g_lock);
            // When a port is passed in, the result is that same port, so only a call without one
            // adds a new port.
            if (port == nullptr)
                g_ports.insert(result);
            if (file != INVALID_HANDLE_VALUE) {
                auto it = g_files.find(file);
                if (it != g_files.end()) {
                    it->second.port = result;
                    it->second.key = key;
                }
            }
        }
        return result;
    });
}

HANDLE WINAPI HookCreateEventW(LPSECURITY_ATTRIBUTES security, BOOL manual, BOOL initial, LPCWSTR name)
{
    const HANDLE event = g_system.createEvent(security, manual, initial, name);
    if (event != nullptr) {
        std::lock_guard<std::mutex> lock(g_lock);
        g_events.insert(event);
    }
    return event;
}

LPVOID WINAPI HookVirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protect)
{
    return FaultOrForward(Fault::VirtualAlloc, LPVOID(nullptr), ERROR_NOT_ENOUGH_MEMORY,
                          [&] { return g_system.virtualAlloc(address, size, type, protect); });
}

BOOL WINAPI HookVirtualFree(LPVOID address, SIZE_T size, DWORD type)
{
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // This must run before the memory is freed, while VirtualQuery can still find the block.
        // Comparing allocation bases also catches a buffer that starts in the middle of the block.
        for (Read& r : g_reads) {
            MEMORY_BASIC_INFORMATION info{};
            if (r.state != Read::Queued && !r.bufferGone && VirtualQuery(r.buffer, &info, sizeof(info)) != 0 &&
                info.AllocationBase == address) {
                // Marks the read so that Complete does not write into the freed memory, and so
                // that the breach is counted once per read.
                r.bufferGone = true;
                ++g_breaches.freedUnderRead;
            }
        }
    }
    return g_system.virtualFree(address, size, type);
}

BOOL WINAPI HookPostQueuedCompletionStatus(HANDLE port, DWORD bytes, ULONG_PTR key, LPOVERLAPPED overlapped)
{
    return FaultOrForward(Fault::PostPacket, FALSE, ERROR_NOT_ENOUGH_MEMORY,
                          [&] { return g_system.postQueuedCompletionStatus(port, bytes, key, overlapped); });
}

// Only overlapped reads are the digester's; the tests' own plain reads pass untouched.
BOOL WINAPI HookReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped)
{
    if (overlapped == nullptr)
        return g_system.readFile(file, buffer, size, read, overlapped);
    LARGE_INTEGER length{};
    const BOOL knowsLength = g_system.getFileSizeEx(file, &length);
    std::function<void(HANDLE)> observer;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        auto it = g_files.find(file);
        const bool unbuffered = it != g_files.end() && (it->second.flags & FILE_FLAG_NO_BUFFERING) != 0;
        // The real read comes later and is issued by the hooks, so the alignment rule for
        // unbuffered files is checked here: offset, size and buffer address must all be multiples
        // of the sector size.
        if (unbuffered && (OffsetOf(overlapped) % kSectorSize != 0 || size % kSectorSize != 0 ||
                           reinterpret_cast<ULONG_PTR>(buffer) % kSectorSize != 0)) {
            ++g_log.unaligned;
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // The fault is tested first, so its countdown moves even when the file is unknown. A file
        // without a port is refused because its completion would have nowhere to go.
        if (TakeFault(Fault::ReadIssue) || it == g_files.end() || it->second.port == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // Only the starting offset counts. In a file of 1000 bytes, a read of 4096 at offset 0
        // goes ahead and gets 1000, while one at offset 4096 is past the end.
        const bool pastEnd = knowsLength && OffsetOf(overlapped) >= length.QuadPart;
        // In this mode the read fails on the spot: it is not recorded or logged, and no packet
        // follows.
        if (pastEnd && g_endOfFile == EndOfFile::AtOnce) {
            SetLastError(ERROR_HANDLE_EOF);
            return FALSE;
        }
        Read r{};
        r.file = file;
        r.port = it->second.port;
        r.key = it->second.key;
        r.overlapped = overlapped;
        r.buffer = static_cast<BYTE*>(buffer);
        r.size = size;
        // Both countdowns move on each accepted read. If both fall on the same one, the read error
        // wins in Complete.
        r.readError = TakeFault(Fault::ReadError);
        r.shortened = TakeFault(Fault::ShortRead);
        r.endOfFile = pastEnd;
        g_reads.push_back(r);
        overlapped->Internal = kStatusPending;
        ++g_log.issued;
        g_log.offsets.push_back(OffsetOf(overlapped));
        g_log.mostInFlight = std::max(g_log.mostInFlight, static_cast<int>(InFlightLocked()));
        // Copied so that it can run after the lock is released; an observer may then call into the
        // hooks without deadlock.
        observer = g_observer;
    }
    if (observer)
        observer(file);
    // Set last, because the observer may have changed the last error. FALSE with this code tells
    // the caller that the read is under way.
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
}

BOOL WINAPI HookCancelIoEx(HANDLE file, LPOVERLAPPED overlapped)
{
    std::lock_guard<std::mutex> lock(g_lock);
    bool found = false;
    for (Read& r : g_reads) {
        // A null header matches all the held reads of the file. They are only marked here; the
        // next wait on their port completes them with ERROR_OPERATION_ABORTED.
        if (r.file == file && r.state == Read::Held && (overlapped == nullptr || r.overlapped == overlapped)) {
            r.state = Read::Cancelled;
            found = true;
        }
    }
    if (!found)
        SetLastError(ERROR_NOT_FOUND);
    return found ? TRUE : FALSE;
}

// Hands out one packet from the port. A read's completion says what became of the read.
BOOL Deliver(BOOL ok, DWORD error, DWORD bytes, ULONG_PTR key, OVERLAPPED* header, LPDWORD outBytes, PULONG_PTR outKey,
             LPOVERLAPPED* outHeader)
{
    std::lock_guard<std::mutex> lock(g_lock);
    for (auto it = g_reads.begin(); header != nullptr && it != g_reads.end(); ++it) {
        // A packet that matches no queued read, such as one the program posted itself, is passed
        // on with the system's own result.
        if (it->overlapped == header && it->key == key && it->state == Read::Queued) {
            // The packet was posted by hand, so the system reports success for it. The read's own
            // outcome replaces that: a failed read gives FALSE with its header still set.
            ok = it->error == ERROR_SUCCESS;
            error = it->error;
            g_reads.erase(it);
            break;
        }
    }
    *outBytes = bytes;
    *outKey = key;
    *outHeader = header;
    SetLastError(ok ? ERROR_SUCCESS : error);
    return ok;
}

BOOL WINAPI HookGetQueuedCompletionStatus(HANDLE port, LPDWORD bytes, PULONG_PTR key, LPOVERLAPPED* overlapped,
                                          DWORD timeout)
{
    for (;;) {
        std::vector<Read*> now;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            // Cancelled reads and complete groups are queued before the port is looked at.
            now = ToRelease(port, false);
        }
        Release(now);
        DWORD gotBytes = 0;
        ULONG_PTR gotKey = 0;
        OVERLAPPED* header = nullptr;
        // Polls with a zero timeout, to learn whether the caller would have to wait.
        BOOL ok = g_system.getQueuedCompletionStatus(port, &gotBytes, &gotKey, &header, 0);
        DWORD error = GetLastError();
        if (header != nullptr || error != WAIT_TIMEOUT)
            return Deliver(ok, error, gotBytes, gotKey, header, bytes, key, overlapped);
        {
            std::lock_guard<std::mutex> lock(g_lock);
            // The port was empty, so a held read may now go even if its group is incomplete. The
            // loop then goes round to fetch its packet.
            now = ToRelease(port, true);
        }
        if (!now.empty()) {
            Release(now);
            continue;
        }
        if (timeout == INFINITE) {
            // Nothing in the port and nothing on its way: only another thread could
            // still post, and the digester's tests have none.
            std::lock_guard<std::mutex> lock(g_lock);
            // Counted and returned as a failure with no header, so the test reports the wait and
            // does not hang.
            ++g_breaches.endlessWaits;
            *bytes = 0;
            *key = 0;
            *overlapped = nullptr;
            SetLastError(ERROR_ABANDONED_WAIT_0);
            return FALSE;
        }
        // A finite timeout is really waited out, with no reads left to release for this port.
        ok = g_system.getQueuedCompletionStatus(port, &gotBytes, &gotKey, &header, timeout);
        error = GetLastError();
        return Deliver(ok, error, gotBytes, gotKey, header, bytes, key, overlapped);
    }
}

// Fn is deduced from both the stored original and the hook, so a hook whose signature differs does
// not compile.
template <typename Fn>
void Replace(Fn* original, const char* name, Fn hook)
{
    *original = reinterpret_cast<Fn>(ReplaceImport("kernel32.dll", name, reinterpret_cast<void*>(hook)));
}

}  // namespace

void Install()
{
    Replace(&g_system.createFile, "CreateFileW", &HookCreateFileW);
    Replace(&g_system.closeHandle, "CloseHandle", &HookCloseHandle);
    Replace(&g_system.getFileType, "GetFileType", &HookGetFileType);
    Replace(&g_system.getFileSizeEx, "GetFileSizeEx", &HookGetFileSizeEx);
    Replace(&g_system.createIoCompletionPort, "CreateIoCompletionPort", &HookCreateIoCompletionPort);
    Replace(&g_system.createEvent, "CreateEventW", &HookCreateEventW);
    Replace(&g_system.virtualAlloc, "VirtualAlloc", &HookVirtualAlloc);
    Replace(&g_system.virtualFree, "VirtualFree", &HookVirtualFree);
    Replace(&g_system.postQueuedCompletionStatus, "PostQueuedCompletionStatus", &HookPostQueuedCompletionStatus);
    Replace(&g_system.getQueuedCompletionStatus, "GetQueuedCompletionStatus", &HookGetQueuedCompletionStatus);
    Replace(&g_system.readFile, "ReadFile", &HookReadFile);
    Replace(&g_system.cancelIoEx, "CancelIoEx", &HookCancelIoEx);
    // Made through the original call, so it is not counted among the open events.
    g_readDone = g_system.createEvent(nullptr, FALSE, FALSE, nullptr);
}

void InjectFault(Fault fault, int nth)
{
    std::lock_guard<std::mutex> lock(g_lock);
    // Counts from this call on, replacing what was left of an earlier countdown; zero switches the
    // fault off.
    g_countdown[static_cast<int>(fault)] = nth;
}

void SetCompletionOrder(std::vector<int> order)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_order = std::move(order);
}

void SetEndOfFile(EndOfFile when)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_endOfFile = when;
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

void SetFileType(DWORD type)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_fileType = type;
}

void Clear()
{
    std::lock_guard<std::mutex> lock(g_lock);
    // Resets the settings and forgets the reads, so one still held never completes. The handle
    // tables, the read log and the breaches are kept.
    g_countdown.fill(0);
    g_order.clear();
    g_endOfFile = EndOfFile::OnCompletion;
    g_surplus = 0;
    g_fileType = 0;
    g_observer = nullptr;
    g_reads.clear();
}

ReadLog TakeReadLog()
{
    std::lock_guard<std::mutex> lock(g_lock);
    ReadLog log = g_log;
    // Taking the log empties it, so the next one covers only what follows; TakeBreaches works the
    // same way.
    g_log = ReadLog{};
    return log;
}

Breaches TakeBreaches()
{
    std::lock_guard<std::mutex> lock(g_lock);
    Breaches breaches = g_breaches;
    g_breaches = Breaches{};
    return breaches;
}

long ReadsInFlight()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return InFlightLocked();
}

OpenHandles CountOpenHandles()
{
    std::lock_guard<std::mutex> lock(g_lock);
    // Counts what was opened through the hooks and not yet closed through them.
    return OpenHandles{static_cast<long>(g_files.size()), static_cast<long>(g_ports.size()),
                       static_cast<long>(g_events.size())};
}

}  // namespace digester_hooks
