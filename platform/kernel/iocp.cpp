#include "platform/kernel/iocp.h"

#include <liburing.h>
#include <sys/uio.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/kernel/iocp_p.h"
#include "platform/kernel/kernel_test_hooks_p.h"

namespace quillet::kernel {

class Ring {
public:
    io_uring ring;
};

namespace {

// Four reads in flight, their cancels and a wake-up fit with room to spare.
constexpr unsigned kRingEntries = 16;
// Completions that are not reads.
constexpr __u64 kCancelTag = 1;
constexpr __u64 kWakeTag = 2;
// A read that copies at least this much from the cache goes to the kernel's workers
// (IOSQE_ASYNC), so the copy runs on another core while the caller hashes the buffer
// before; a smaller one completes inline, where a hand-off would cost more than it.
constexpr long long kAsyncReadBytes = 256 * 1024;
constexpr int kReaderThreads = 4;

std::atomic<bool> g_uringRefused{false};

// Every port alive, for the process end.
std::mutex g_livePortsLock;
std::vector<Port*> g_livePorts;

struct RingDeleter {
    void operator()(Ring* ring) const
    {
        io_uring_queue_exit(&ring->ring);
        delete ring;
    }
};
using RingOwner = std::unique_ptr<Ring, RingDeleter>;

// A ring costs a few system calls and mappings to set up, too much to pay for every
// small file; the port stays private to its user, only the ring under it is kept for
// the thread's next port.
thread_local RingOwner t_spareRing;

Ring* AcquireRing()
{
    if (t_spareRing)
        return t_spareRing.release();
    if (g_uringRefused.load(std::memory_order_relaxed))
        return nullptr;
    Ring* ring = new (std::nothrow) Ring;
    if (ring == nullptr)
        return nullptr;
    if (io_uring_queue_init(kRingEntries, &ring->ring, 0) < 0) {
        // Refused by the kernel (or a sandbox): remembered, so later ports go straight
        // to the reader threads.
        g_uringRefused.store(true, std::memory_order_relaxed);
        delete ring;
        return nullptr;
    }
    return ring;
}

void ReleaseRing(Ring* ring)
{
    if (!t_spareRing)
        t_spareRing.reset(ring);
    else
        RingDeleter()(ring);
}

enum class Engine { Any, Uring, Threads };

Engine RequestedEngine()
{
    const char* value = std::getenv("QUILLET_IO_ENGINE");
    if (value != nullptr && std::strcmp(value, "uring") == 0)
        return Engine::Uring;
    if (value != nullptr && std::strcmp(value, "threads") == 0)
        return Engine::Threads;
    return Engine::Any;
}

// True while `done` bytes into the request have not reached the size the file had at
// open; always for a file that said its length was 0, whose end only a read finds.
bool BeforeTheEnd(const ReadRequest& request, DWORD done)
{
    return request.fileSize == 0 || request.offset + done < request.fileSize;
}

// Reads the whole request, continuing after a short count until the size the file had
// at open, or, for a file that said its length was 0 (/proc), until a read finds
// nothing: a read of a file comes back short only at its end, as the digester relies
// on. Returns the bytes read or -errno.
long long ReadNow(const ReadRequest& request)
{
    DWORD done = 0;
    while (done < request.length) {
        iovec rest{static_cast<char*>(request.buffer) + done, request.length - done};
        ssize_t n = preadv2(request.descriptor->fd, &rest, 1, request.offset + done, request.rwFlags);
        if (n < 0) {
            if (errno == EINTR || (errno == EAGAIN && request.descriptor->MakeBlocking()))
                continue;
            return -errno;
        }
        done += static_cast<DWORD>(n);
        if (n == 0 || !BeforeTheEnd(request, done))
            break;
    }
    return done;
}

// The fallback engine: a few threads that run positioned reads, shared by all ports and
// kept for the life of the process.
class ReaderPool {
public:
    static ReaderPool& Instance()
    {
        static ReaderPool pool;
        return pool;
    }

    void Submit(ReadRequest* request)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_threads.empty()) {
            for (int i = 0; i < kReaderThreads; ++i)
                m_threads.emplace_back([this] { Run(); });
        }
        m_jobs.push_back(request);
        m_wake.notify_one();
    }

    // Takes back the reads not started yet that match.
    template <class Match>
    std::vector<ReadRequest*> Withdraw(Match match)
    {
        std::vector<ReadRequest*> withdrawn;
        std::lock_guard<std::mutex> lock(m_lock);
        for (auto it = m_jobs.begin(); it != m_jobs.end();) {
            if (match(*it)) {
                withdrawn.push_back(*it);
                it = m_jobs.erase(it);
            } else {
                ++it;
            }
        }
        return withdrawn;
    }

    ~ReaderPool()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stopping = true;
            m_wake.notify_all();
        }
        for (auto& thread : m_threads)
            thread.join();
    }

private:
    void Run()
    {
        for (;;) {
            ReadRequest* request;
            {
                std::unique_lock<std::mutex> lock(m_lock);
                m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                if (m_jobs.empty())
                    return;
                request = m_jobs.front();
                m_jobs.pop_front();
            }
            request->port->Complete(request, ReadNow(*request));
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<ReadRequest*> m_jobs;
    std::vector<std::thread> m_threads;
    bool m_stopping = false;
};

}  // namespace

std::shared_ptr<Port> Port::Create()
{
    std::shared_ptr<Port> port(new (std::nothrow) Port);
    if (!port)
        return nullptr;
    const Engine engine = RequestedEngine();
    if (engine != Engine::Threads) {
        port->m_ring.reset(AcquireRing());
        if (!port->m_ring && engine == Engine::Uring)
            return nullptr;
    }
    try {
        std::lock_guard<std::mutex> lock(g_livePortsLock);
        g_livePorts.push_back(port.get());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return port;
}

Port::~Port()
{
    {
        std::lock_guard<std::mutex> lock(g_livePortsLock);
        g_livePorts.erase(std::remove(g_livePorts.begin(), g_livePorts.end(), this), g_livePorts.end());
    }
    if (!m_closed)
        Close();
}

void Port::Post(const Packet& packet)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_queue.push_back(packet);
    // A thread waiting on the ring outside the lock sees only ring completions: a no-op
    // through the ring wakes it for the posted packet.
    if (m_ring && m_reaping) {
        if (io_uring_sqe* sqe = io_uring_get_sqe(&m_ring->ring)) {
            io_uring_prep_nop(sqe);
            io_uring_sqe_set_data64(sqe, kWakeTag);
            if (io_uring_submit(&m_ring->ring) >= 0)
                ++m_ringPending;
        }
    }
    m_changed.notify_all();
}

int Port::Read(File& file, void* buffer, DWORD length, OVERLAPPED* overlapped)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_closed)
        return EBADF;
    if (hooks::TakeFault(testing::Fault::ReadIssue))
        return EIO;
    ReadRequest request{};
    request.port = this;
    request.overlapped = overlapped;
    request.key = file.key;
    request.descriptor = file.descriptor;
    request.buffer = buffer;
    request.length = length;
    request.offset = static_cast<long long>(overlapped->Offset) | (static_cast<long long>(overlapped->OffsetHigh) << 32);
    request.fileSize = file.sizeAtOpen;
    request.rwFlags = file.mode == ReadMode::Uncached ? kUncachedReadFlag : 0;
    // Direct reads copy nothing on the caller's core; cached data does.
    const long long copied = std::min<long long>(length, std::max<long long>(0, file.sizeAtOpen - request.offset));
    request.async = file.mode != ReadMode::Direct && copied >= kAsyncReadBytes;
    request.injectError = hooks::TakeFault(testing::Fault::ReadError);
    request.injectShort = hooks::TakeFault(testing::Fault::ShortRead);
    m_inFlight.push_back(std::move(request));
    ReadRequest* queued = &m_inFlight.back();
    if (hooks::TakeFault(testing::Fault::ReadHang)) {
        // Handed to nobody: no completion will ever come, and a cancel finds nothing.
    } else if (!queued->descriptor->mayWait) {
        // Read at once and never wait: io_uring would park a read of a pollable file
        // until data comes, and a reader thread would block in it.
        CompleteLocked(queued, ReadNow(*queued));
    } else if (m_ring) {
        const int err = SubmitLocked(queued);
        if (err != 0) {
            m_inFlight.pop_back();
            return err;
        }
    } else {
        ReaderPool::Instance().Submit(queued);
    }
    hooks::CountRead();
    return 0;
}

int Port::SubmitLocked(ReadRequest* request)
{
    io_uring* ring = &m_ring->ring;
    io_uring_sqe* sqe = io_uring_get_sqe(ring);
    if (sqe == nullptr) {
        io_uring_submit(ring);
        sqe = io_uring_get_sqe(ring);
        if (sqe == nullptr)
            return EAGAIN;
    }
    io_uring_prep_read(sqe, request->descriptor->fd, static_cast<char*>(request->buffer) + request->done,
                       request->length - request->done, static_cast<__u64>(request->offset + request->done));
    sqe->rw_flags = request->rwFlags;
    if (request->async)
        sqe->flags |= IOSQE_ASYNC;
    io_uring_sqe_set_data(sqe, request);
    ++m_ringPending;
    // A refused submission leaves the entry queued; the next pump submits it again, so
    // the read still completes.
    io_uring_submit(ring);
    return 0;
}

int Port::Cancel(const FileDescriptor* descriptor, const OVERLAPPED* overlapped)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return CancelLocked(descriptor, overlapped);
}

int Port::CancelLocked(const FileDescriptor* descriptor, const OVERLAPPED* overlapped)
{
    auto matches = [&](const ReadRequest* request) {
        return !request->completed && (descriptor == nullptr || request->descriptor.get() == descriptor) &&
               (overlapped == nullptr || request->overlapped == overlapped);
    };
    int asked = 0;
    if (m_ring) {
        for (ReadRequest& request : m_inFlight) {
            if (!matches(&request))
                continue;
            io_uring_sqe* sqe = io_uring_get_sqe(&m_ring->ring);
            if (sqe == nullptr) {
                io_uring_submit(&m_ring->ring);
                sqe = io_uring_get_sqe(&m_ring->ring);
                if (sqe == nullptr)
                    break;  // the read finishes on its own
            }
            io_uring_prep_cancel(sqe, &request, 0);
            io_uring_sqe_set_data64(sqe, kCancelTag);
            ++m_ringPending;
            ++asked;
        }
        if (asked > 0)
            io_uring_submit(&m_ring->ring);
        return asked;
    }
    for (ReadRequest* request : ReaderPool::Instance().Withdraw([&](ReadRequest* r) { return r->port == this && matches(r); })) {
        CompleteLocked(request, -ECANCELED);
        ++asked;
    }
    // Reads a thread has already started cannot be stopped; they finish with their data.
    for (ReadRequest& request : m_inFlight)
        asked += matches(&request) ? 1 : 0;
    return asked;
}

void Port::CancelUnlessBusy()
{
    // Its user may be stuck inside a call for good (a read that never returns, made
    // under the lock): the process end waits for nobody.
    std::unique_lock<std::mutex> lock(m_lock, std::try_to_lock);
    if (lock.owns_lock())
        CancelLocked(nullptr, nullptr);
}

void CancelEveryRead()
{
    std::lock_guard<std::mutex> lock(g_livePortsLock);
    for (Port* port : g_livePorts)
        port->CancelUnlessBusy();
}

void Port::Complete(ReadRequest* request, long long result)
{
    // Notified under the lock: once it is released the port may be gone.
    std::lock_guard<std::mutex> lock(m_lock);
    CompleteLocked(request, result);
}

void Port::CompleteLocked(ReadRequest* request, long long result)
{
    request->completed = true;
    if (result >= 0 && request->injectError)
        result = -EIO;
    else if (result > 0 && request->injectShort)
        result /= 2;
    const std::vector<int> order = hooks::CompletionOrder();
    if (order.empty()) {
        QueueLocked(request, result);
        return;
    }
    m_held.emplace_back(request, result);
    if (m_held.size() >= order.size())
        ReleaseHeldLocked();
    else
        m_changed.notify_all();  // a waiter checks whether all it waits for is held
}

void Port::ReleaseHeldLocked()
{
    std::vector<std::pair<ReadRequest*, long long>> held;
    held.swap(m_held);
    // Ranked by file position, so an order means the same whatever the timing.
    std::stable_sort(held.begin(), held.end(), [](const auto& a, const auto& b) { return a.first->offset < b.first->offset; });
    std::vector<bool> queued(held.size(), false);
    for (int index : hooks::CompletionOrder()) {
        if (index >= 0 && static_cast<size_t>(index) < held.size() && !queued[index]) {
            QueueLocked(held[index].first, held[index].second);
            queued[index] = true;
        }
    }
    for (size_t i = 0; i < held.size(); ++i) {
        if (!queued[i])
            QueueLocked(held[i].first, held[i].second);
    }
}

void Port::QueueLocked(ReadRequest* request, long long result)
{
    Packet packet{};
    packet.key = request->key;
    packet.overlapped = request->overlapped;
    packet.read = true;
    if (result < 0)
        packet.error = static_cast<int>(-result);
    else
        packet.bytes = static_cast<DWORD>(result);
    packet.atEnd = result == 0 && request->length > 0;
    auto it = std::find_if(m_inFlight.begin(), m_inFlight.end(), [&](const ReadRequest& r) { return &r == request; });
    if (it != m_inFlight.end())
        m_inFlight.erase(it);
    if (!m_closed)
        m_queue.push_back(packet);
    m_changed.notify_all();
}

void Port::ReapLocked()
{
    io_uring* ring = &m_ring->ring;
    io_uring_cqe* cqe;
    unsigned head;
    unsigned seen = 0;
    io_uring_for_each_cqe(ring, head, cqe)
    {
        ++seen;
        --m_ringPending;
        const __u64 tag = cqe->user_data;
        if (tag == kCancelTag || tag == kWakeTag || tag == 0)
            continue;
        auto* request = reinterpret_cast<ReadRequest*>(static_cast<uintptr_t>(tag));
        long long result = cqe->res;
        if (result == -EAGAIN && request->descriptor->MakeBlocking() && SubmitLocked(request) == 0)
            continue;  // the data was not cached: read again, now allowed to wait
        if (result > 0) {
            request->done += static_cast<DWORD>(result);
            // Short before the end: continue where it stopped.
            if (request->done < request->length && BeforeTheEnd(*request, request->done) &&
                SubmitLocked(request) == 0)
                continue;
            result = request->done;
        } else if (result == 0) {
            result = request->done;
        }
        CompleteLocked(request, result);
    }
    io_uring_cq_advance(ring, seen);
}

bool Port::PumpLocked(std::unique_lock<std::mutex>& lock, const std::chrono::steady_clock::time_point* deadline)
{
    // Completions held back by a test are released once nothing else can arrive: the
    // caller waits, so it cannot start another read.
    if (!m_held.empty() && m_held.size() == m_inFlight.size()) {
        ReleaseHeldLocked();
        return true;
    }
    if (m_ring && m_ringPending > 0 && !m_reaping) {
        io_uring* ring = &m_ring->ring;
        if (io_uring_sq_ready(ring) > 0)
            io_uring_submit(ring);
        m_reaping = true;
        lock.unlock();
        io_uring_cqe* cqe;
        int rc;
        if (deadline == nullptr) {
            rc = io_uring_wait_cqe(ring, &cqe);
        } else {
            auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(*deadline - std::chrono::steady_clock::now());
            if (left.count() < 0)
                left = std::chrono::nanoseconds(0);
            __kernel_timespec ts{};
            ts.tv_sec = left.count() / 1000000000;
            ts.tv_nsec = left.count() % 1000000000;
            rc = io_uring_wait_cqe_timeout(ring, &cqe, &ts);
        }
        lock.lock();
        m_reaping = false;
        ReapLocked();
        m_changed.notify_all();
        return rc != -ETIME || !m_queue.empty();
    }
    if (deadline == nullptr) {
        m_changed.wait(lock);
        return true;
    }
    return m_changed.wait_until(lock, *deadline) == std::cv_status::no_timeout || !m_queue.empty();
}

BOOL Port::Get(LPDWORD bytes, PULONG_PTR key, LPOVERLAPPED* overlapped, DWORD milliseconds)
{
    std::unique_lock<std::mutex> lock(m_lock);
    std::chrono::steady_clock::time_point deadline;
    if (milliseconds != INFINITE)
        deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (m_queue.empty()) {
        if (m_ring && m_ringPending > 0 && !m_reaping)
            ReapLocked();  // whatever has already finished, without a system call
        if (!m_queue.empty())
            break;
        if (!PumpLocked(lock, milliseconds == INFINITE ? nullptr : &deadline)) {
            if (overlapped != nullptr)
                *overlapped = nullptr;
            SetLastError(WAIT_TIMEOUT);
            return FALSE;
        }
    }
    const Packet packet = m_queue.front();
    m_queue.pop_front();
    lock.unlock();

    if (bytes != nullptr)
        *bytes = packet.bytes;
    if (key != nullptr)
        *key = packet.key;
    if (overlapped != nullptr)
        *overlapped = packet.overlapped;
    if (!packet.read)
        return TRUE;
    packet.overlapped->InternalHigh = packet.bytes;
    // As the platform's overlapped reads: one that starts at or past the end fails with
    // ERROR_HANDLE_EOF and transfers nothing.
    if (packet.atEnd) {
        SetLastError(ERROR_HANDLE_EOF);
        packet.overlapped->Internal = ERROR_HANDLE_EOF;
        return FALSE;
    }
    if (packet.error == 0) {
        packet.overlapped->Internal = 0;
        return TRUE;
    }
    SetLastErrorFromErrno(packet.error);
    packet.overlapped->Internal = GetLastError();
    return FALSE;
}

void Port::Close()
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_closed)
        return;
    m_closed = true;
    m_queue.clear();
    CancelLocked(nullptr, nullptr);
    // Nothing may still write into the caller's buffers, and a ring handed on must not
    // deliver this port's completions to the next one.
    while (!m_inFlight.empty() || m_ringPending > 0) {
        if (m_ring && m_ringPending > 0 && !m_reaping)
            ReapLocked();
        if (m_inFlight.empty() && m_ringPending == 0)
            break;
        PumpLocked(lock, nullptr);
    }
    m_queue.clear();
    if (m_ring)
        ReleaseRing(m_ring.release());
}

namespace testing {

BOOL PortUsesUring(HANDLE port)
{
    auto* object = As<PortObject>(port);
    return object != nullptr && object->port->UsesUring();
}

}  // namespace testing
}  // namespace quillet::kernel

using quillet::kernel::As;
using quillet::kernel::File;
using quillet::kernel::Port;
using quillet::kernel::PortObject;

HANDLE CreateIoCompletionPort(HANDLE FileHandle, HANDLE ExistingCompletionPort, ULONG_PTR CompletionKey,
                              DWORD /*NumberOfConcurrentThreads*/)
{
    namespace hooks = quillet::kernel::hooks;
    using quillet::kernel::testing::Fault;
    PortObject* existing = nullptr;
    if (ExistingCompletionPort != nullptr) {
        existing = As<PortObject>(ExistingCompletionPort);
        if (existing == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
    }
    File* file = nullptr;
    if (FileHandle != INVALID_HANDLE_VALUE) {
        file = As<File>(FileHandle);
        if (file == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        if (file->port) {
            SetLastError(ERROR_INVALID_PARAMETER);  // a file is associated once
            return nullptr;
        }
    } else if (existing != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }

    HANDLE result = ExistingCompletionPort;
    std::shared_ptr<Port> port = existing ? existing->port : nullptr;
    if (!port) {
        if (!hooks::TakeFault(Fault::CreatePort))
            port = Port::Create();
        if (!port) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return nullptr;
        }
        auto* object = new (std::nothrow) PortObject(port);
        if (object == nullptr) {
            quillet::kernel::SetLastErrorFromErrno(ENOMEM);
            return nullptr;
        }
        result = quillet::kernel::ToHandle(object);
    }
    if (file != nullptr) {
        if (hooks::TakeFault(Fault::AssociatePort)) {
            if (result != ExistingCompletionPort)
                CloseHandle(result);
            quillet::kernel::SetLastErrorFromErrno(ENOMEM);
            return nullptr;
        }
        file->port = port;
        file->key = CompletionKey;
    }
    return result;
}

BOOL PostQueuedCompletionStatus(HANDLE CompletionPort, DWORD dwNumberOfBytesTransferred, ULONG_PTR dwCompletionKey,
                                LPOVERLAPPED lpOverlapped)
{
    auto* object = As<PortObject>(CompletionPort);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (quillet::kernel::hooks::TakeFault(quillet::kernel::testing::Fault::PostPacket)) {
        quillet::kernel::SetLastErrorFromErrno(ENOMEM);
        return FALSE;
    }
    try {
        object->port->Post({dwNumberOfBytesTransferred, dwCompletionKey, lpOverlapped, false, 0, false});
    } catch (const std::bad_alloc&) {
        quillet::kernel::SetLastErrorFromErrno(ENOMEM);
        return FALSE;
    }
    return TRUE;
}

BOOL GetQueuedCompletionStatus(HANDLE CompletionPort, LPDWORD lpNumberOfBytesTransferred, PULONG_PTR lpCompletionKey,
                               LPOVERLAPPED* lpOverlapped, DWORD dwMilliseconds)
{
    auto* object = As<PortObject>(CompletionPort);
    if (object == nullptr) {
        if (lpOverlapped != nullptr)
            *lpOverlapped = nullptr;
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return object->port->Get(lpNumberOfBytesTransferred, lpCompletionKey, lpOverlapped, dwMilliseconds);
}
