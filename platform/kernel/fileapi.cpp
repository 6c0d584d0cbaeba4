#include "platform/kernel/fileapi.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/base/encoding.h"
#include "platform/kernel/file_p.h"
#include "platform/kernel/iocp_p.h"
#include "platform/kernel/kernel_test_hooks_p.h"

namespace quillet::kernel {

FileDescriptor::~FileDescriptor() { close(fd); }

bool FileDescriptor::MakeBlocking()
{
    if (!mayWait || !nonBlocking.exchange(false))
        return false;
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

namespace {

// The mode QUILLET_READ_MODE forces, if any.
bool ForcedReadMode(ReadMode* mode)
{
    const char* value = std::getenv("QUILLET_READ_MODE");
    if (value == nullptr)
        return false;
    if (std::strcmp(value, "uncached") == 0)
        *mode = ReadMode::Uncached;
    else if (std::strcmp(value, "direct") == 0)
        *mode = ReadMode::Direct;
    else if (std::strcmp(value, "buffered") == 0)
        *mode = ReadMode::Buffered;
    else
        return false;
    return true;
}

// Whether the kernel and file system take uncached reads on this file. RWF_NOWAIT
// keeps the probe from ever waiting for the device: "would block" still means the
// flags were accepted. The answer belongs to the file system, so it is kept per
// device and the probe costs a system call once per file system, not once per file.
bool UncachedReadsWork(int fd, dev_t device)
{
    static std::mutex lock;
    static std::unordered_map<dev_t, bool> known;
    {
        std::lock_guard<std::mutex> hold(lock);
        auto it = known.find(device);
        if (it != known.end())
            return it->second;
    }
    char byte;
    iovec one{&byte, 1};
    bool works;
    if (preadv2(fd, &one, 1, 0, RWF_NOWAIT | kUncachedReadFlag) >= 0 || errno == EAGAIN)
        works = true;
    else if (errno == EOPNOTSUPP || errno == EINVAL)
        works = false;
    else
        return false;  // says nothing about the file system; asked again next time
    try {
        std::lock_guard<std::mutex> hold(lock);
        known.emplace(device, works);
    } catch (const std::bad_alloc&) {
    }
    return works;
}

// The one place that decides how a file's reads stay out of the system cache. The best
// is the kernel's uncached buffered read: data already cached is served at once, data
// read from the device is dropped after use. Where the kernel or the file system
// refuses it, O_DIRECT; where that is refused too (EINVAL), plain buffered reads.
// Returns 0 or the errno that makes the open fail.
int ChooseReadMode(int fd, dev_t device, bool noBuffering, ReadMode* mode)
{
    ReadMode forced = ReadMode::Buffered;
    const bool isForced = noBuffering && ForcedReadMode(&forced);
    if (noBuffering && (!isForced || forced == ReadMode::Uncached)) {
        if (UncachedReadsWork(fd, device)) {
            *mode = ReadMode::Uncached;
            return 0;
        }
        if (isForced)
            return EOPNOTSUPP;
    }
    if (noBuffering && (!isForced || forced == ReadMode::Direct)) {
        // Also leaves non-blocking mode, which was only needed for the open.
        if (fcntl(fd, F_SETFL, O_DIRECT) == 0) {
            *mode = ReadMode::Direct;
            return 0;
        }
        if (errno != EINVAL || isForced)
            return errno;
    }
    *mode = ReadMode::Buffered;
    return 0;
}

}  // namespace

namespace testing {

ReadMode FileReadMode(HANDLE file)
{
    File* object = As<File>(file);
    return object ? object->mode : ReadMode::Buffered;
}

}  // namespace testing
}  // namespace quillet::kernel

using quillet::kernel::As;
using quillet::kernel::File;
using quillet::kernel::SetLastErrorFromErrno;

HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD /*dwShareMode*/,
                   LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE /*hTemplateFile*/)
{
    // Linux has no share modes: another process may hold the file open for writing,
    // and the file is then read as it is.
    if (lpFileName == nullptr || dwDesiredAccess != GENERIC_READ || dwCreationDisposition != OPEN_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string path = NativeFromUtf16(lpFileName);
    if (path.empty()) {
        SetLastErrorFromErrno(ENOENT);
        return INVALID_HANDLE_VALUE;
    }
    // Looked at before it is opened, so no device is ever opened: opening some has side
    // effects (a watchdog arms, a tape rewinds, a serial line's DTR toggles). And again
    // after, through the descriptor, in case the name was replaced in between: a FIFO
    // put in the file's place would hang the read. The length comes from that second
    // look. Non-blocking and never as a controlling terminal, so even such a swap cannot
    // hang the open.
    struct stat before;
    if (stat(path.c_str(), &before) != 0) {
        SetLastErrorFromErrno(errno);
        return INVALID_HANDLE_VALUE;
    }
    if (!S_ISREG(before.st_mode)) {
        if (S_ISDIR(before.st_mode))
            SetLastErrorFromErrno(EISDIR);
        else
            SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENXIO)
            SetLastError(ERROR_ACCESS_DENIED);  // a socket, or a device with nothing behind it
        else
            SetLastErrorFromErrno(errno);
        return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int err = errno;
        close(fd);
        SetLastErrorFromErrno(err);
        return INVALID_HANDLE_VALUE;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        if (S_ISDIR(st.st_mode))
            SetLastErrorFromErrno(EISDIR);
        else
            SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    quillet::kernel::ReadMode mode = quillet::kernel::ReadMode::Buffered;
    const int err = quillet::kernel::ChooseReadMode(fd, st.st_dev, (dwFlagsAndAttributes & FILE_FLAG_NO_BUFFERING) != 0, &mode);
    if (err != 0) {
        close(fd);
        SetLastErrorFromErrno(err);
        return INVALID_HANDLE_VALUE;
    }
    File* file = new (std::nothrow) File;
    if (file == nullptr) {
        close(fd);
        SetLastErrorFromErrno(ENOMEM);
        return INVALID_HANDLE_VALUE;
    }
    try {
        file->descriptor = std::make_shared<quillet::kernel::FileDescriptor>(
            fd, mode != quillet::kernel::ReadMode::Direct, st.st_size != 0);
    } catch (...) {
        close(fd);
        delete file;
        SetLastErrorFromErrno(ENOMEM);
        return INVALID_HANDLE_VALUE;
    }
    file->mode = mode;
    file->sizeAtOpen = st.st_size;
    return quillet::kernel::ToHandle(file);
}

DWORD GetFileType(HANDLE hFile)
{
    // CreateFileW opens only regular files, and checked that through the descriptor.
    if (As<File>(hFile) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FILE_TYPE_UNKNOWN;
    }
    SetLastError(ERROR_SUCCESS);
    return FILE_TYPE_DISK;
}

BOOL GetFileSizeEx(HANDLE hFile, LARGE_INTEGER* lpFileSize)
{
    File* file = As<File>(hFile);
    if (file == nullptr || lpFileSize == nullptr) {
        SetLastError(file ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (quillet::kernel::hooks::TakeFault(quillet::kernel::testing::Fault::FileSize)) {
        SetLastErrorFromErrno(EIO);
        return FALSE;
    }
    // The length the open learnt, to the first call before any read: asking again
    // could only give the same answer any later than the open. Every other call asks.
    if (file->sizeAtOpenUnused.exchange(false)) {
        lpFileSize->QuadPart = file->sizeAtOpen;
        return TRUE;
    }
    struct stat st;
    if (fstat(file->descriptor->fd, &st) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    lpFileSize->QuadPart = st.st_size;
    return TRUE;
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped)
{
    if (lpNumberOfBytesRead != nullptr)
        *lpNumberOfBytesRead = 0;
    File* file = As<File>(hFile);
    if (file == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Only overlapped reads on a file associated with a port: nothing else is called.
    if (lpOverlapped == nullptr || lpBuffer == nullptr || !file->port) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    file->sizeAtOpenUnused.store(false);
    int err;
    try {
        err = file->port->Read(*file, lpBuffer, nNumberOfBytesToRead, lpOverlapped);
    } catch (const std::bad_alloc&) {
        err = ENOMEM;
    }
    if (err != 0) {
        SetLastErrorFromErrno(err);
        return FALSE;
    }
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
}

BOOL CancelIoEx(HANDLE hFile, LPOVERLAPPED lpOverlapped)
{
    File* file = As<File>(hFile);
    if (file == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!file->port || file->port->Cancel(file->descriptor.get(), lpOverlapped) == 0) {
        SetLastError(ERROR_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}
