// Private: the object behind a file HANDLE.
#pragma once

#include <atomic>
#include <memory>

#include "platform/kernel/handle_p.h"
#include "platform/kernel/kernel_test_hooks.h"

namespace quillet::kernel {

class Port;

// RWF_DONTCACHE (Linux 6.14): an uncached buffered read. Older liburing and C library
// headers lack the constant.
constexpr int kUncachedReadFlag = 0x00000080;

// The descriptor outlives the handle while reads still use it, so its number cannot
// be reused by another open before the last read on it has finished.
struct FileDescriptor {
    FileDescriptor(int fd, bool nonBlocking, bool mayWait = true)
        : fd(fd), nonBlocking(nonBlocking), mayWait(mayWait)
    {
    }
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    // The descriptor keeps O_NONBLOCK from the open until a read finds it in the way
    // (io_uring then answers EAGAIN instead of waiting for the device): cached data,
    // the common case, never needs the extra system call. True when the read should
    // be tried again.
    bool MakeBlocking();

    int fd;
    std::atomic<bool> nonBlocking;
    // False for a file that said its length was 0: empty, or made up by the kernel on
    // each read (/proc), where a read may wait for ever for data that never comes
    // (/proc/kmsg waits for the next kernel message). Its reads never wait: "would
    // block" is an error, and the file gets no digest.
    const bool mayWait;
};

class File : public KernelObject {
public:
    std::shared_ptr<FileDescriptor> descriptor;
    ReadMode mode = ReadMode::Buffered;
    long long sizeAtOpen = 0;
    // Until the first GetFileSizeEx or ReadFile: GetFileSizeEx may answer with sizeAtOpen.
    std::atomic<bool> sizeAtOpenUnused{true};
    // Set once, when the file is associated with a port.
    std::shared_ptr<Port> port;
    ULONG_PTR key = 0;
};

}  // namespace quillet::kernel
