// Private: the completion port behind a port HANDLE, and the two engines that run its
// reads: io_uring, or a small pool of reader threads using pread where the kernel
// refuses io_uring (or QUILLET_IO_ENGINE=threads asks for them).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/kernel/iocp.h"
#include "platform/kernel/file_p.h"
#include "platform/kernel/handle_p.h"

namespace quillet::kernel {

class Ring;

struct Packet {
    DWORD bytes;
    ULONG_PTR key;
    OVERLAPPED* overlapped;
    bool read;  // a finished read, not a posted packet
    int error;  // errno of a read that failed, 0 otherwise
    bool atEnd;  // a read that found nothing: it started at or past the end of the file
};

// One read between ReadFile and its packet.
struct ReadRequest {
    class Port* port;
    OVERLAPPED* overlapped;
    ULONG_PTR key;
    std::shared_ptr<FileDescriptor> descriptor;
    void* buffer;
    DWORD length;
    long long offset;
    long long fileSize;  // at open: a read that stops short of it is continued (0: to the end)
    int rwFlags;
    bool async;          // big copies go to the kernel's workers, off the caller's core
    DWORD done = 0;      // bytes already read, when a read was continued
    bool completed = false;
    bool injectError = false;
    bool injectShort = false;
};

class Port {
public:
    // Null when no port can be made (QUILLET_IO_ENGINE=uring and io_uring refused).
    static std::shared_ptr<Port> Create();
    ~Port();

    void Post(const Packet& packet);
    BOOL Get(LPDWORD bytes, PULONG_PTR key, LPOVERLAPPED* overlapped, DWORD milliseconds);
    // 0 when the read is under way, otherwise the errno that refused it.
    int Read(File& file, void* buffer, DWORD length, OVERLAPPED* overlapped);
    // Number of reads a cancel was asked for (null arguments match every read).
    int Cancel(const FileDescriptor* descriptor, const OVERLAPPED* overlapped);
    // Cancels what is in flight, waits for it, and hands the engine back for reuse.
    void Close();
    // Cancel without waiting, and only if no call on the port holds it right now.
    void CancelUnlessBusy();

    bool UsesUring() const { return m_ring != nullptr; }

    // From the reader threads: a read has finished with `result` bytes or -errno.
    void Complete(ReadRequest* request, long long result);

private:
    void CompleteLocked(ReadRequest* request, long long result);
    void QueueLocked(ReadRequest* request, long long result);
    void ReleaseHeldLocked();
    // Waits for something to happen on the port: reaps io_uring completions or waits
    // for the reader threads. False when the deadline passed.
    bool PumpLocked(std::unique_lock<std::mutex>& lock, const std::chrono::steady_clock::time_point* deadline);
    void ReapLocked();
    int SubmitLocked(ReadRequest* request);
    int CancelLocked(const FileDescriptor* descriptor, const OVERLAPPED* overlapped);

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Packet> m_queue;
    std::list<ReadRequest> m_inFlight;
    std::vector<std::pair<ReadRequest*, long long>> m_held;
    std::unique_ptr<Ring> m_ring;
    int m_ringPending = 0;    // submissions whose completion has not been reaped
    bool m_reaping = false;   // a thread waits on the ring outside the lock
    bool m_closed = false;
};

// Asks for the cancel of every read in flight on every port, waiting for none: the
// first step of the process end.
void CancelEveryRead();

class PortObject : public KernelObject {
public:
    explicit PortObject(std::shared_ptr<Port> port) : port(std::move(port)) {}
    ~PortObject() override { port->Close(); }
    std::shared_ptr<Port> port;
};

}  // namespace quillet::kernel
