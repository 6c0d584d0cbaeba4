/*
 * Runs file opens, length queries, read modes and page allocation against real files, FIFOs,
 * sockets and devices, checking both the result and the last error. File tests work in a temporary
 * folder made for the test and removed after it. Refusals and closes are also checked from
 * outside, by comparing the process's open descriptors before and after. Two pieces of state
 * outlive a single call and have to be put back: the QUILLET_READ_MODE variable, which forces a
 * way of reading, and injected faults.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/base/encoding.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/iocp.h"
#include "platform/kernel/kernel_test_hooks.h"
#include "platform/kernel/virtual_memory.h"

namespace {

using quillet::kernel::ReadMode;
namespace hooks = quillet::kernel::testing;

class KernelFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string, which
        // afterwards holds the folder's real name.
        std::string pattern = (std::filesystem::temp_directory_path() / "quillet-kernel-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, and the read mode test ends with a mode
        // still forced. Without this, later opens in the same run would be forced too.
        unsetenv("QUILLET_READ_MODE");
        std::filesystem::remove_all(m_folder);
    }
    // The stream is a temporary, destroyed at the end of its statement, so the bytes are written
    // and the file is closed before the path is returned.
    std::string MakeFile(const std::string& name, size_t length)
    {
        const std::string path = m_folder + "/" + name;
        std::ofstream(path, std::ios::binary) << std::string(length, 'q');
        return path;
    }
    // The default flags ask for unbuffered access, which brings the read mode fallback into play.
    // The caller owns the handle and closes it.
    static HANDLE Open(const std::string& path, DWORD flags = FILE_FLAG_OVERLAPPED | FILE_FLAG_NO_BUFFERING)
    {
        return CreateFileW(Utf16FromNative(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, flags,
                           nullptr);
    }
    // Listing the folder opens a descriptor that appears in its own result. It takes the lowest
    // free number, so two snapshots match if nothing leaked: with 7 free, both contain 7. If 7
    // leaked in between, the second contains 7 and 8.
    static std::set<int> Descriptors()
    {
        std::set<int> fds;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            fds.insert(std::stoi(entry.path().filename().string()));
        return fds;
    }

    std::string m_folder;
};

TEST_F(KernelFileTest, OnlyRegularFilesOpen)
{
    const std::string fifo = m_folder + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO that a writer holds open with data waiting: it must not be read either.
    const std::string fed = m_folder + "/fed";
    ASSERT_EQ(mkfifo(fed.c_str(), 0600), 0);
    // The reader has to come first: opening a FIFO for writing with O_NONBLOCK fails while nobody
    // has it open for reading.
    const int reader = open(fed.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int writer = open(fed.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "data", 4), 4);
    const std::string socketPath = m_folder + "/socket";
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and the copy stops one byte short of the array, so the path stays
    // null-terminated.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    // Binding is what creates the socket's name in the folder; nothing needs to listen on it.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    const struct {
        std::string path;
        DWORD error;
    } cases[] = {
        {m_folder, ERROR_DIRECTORY},
        {m_folder + "/missing", ERROR_FILE_NOT_FOUND},
        {fifo, ERROR_ACCESS_DENIED},  // no writer: opening it must not wait for one
        {fed, ERROR_ACCESS_DENIED},
        {socketPath, ERROR_ACCESS_DENIED},
        {"/dev/null", ERROR_ACCESS_DENIED},
        {"/dev/zero", ERROR_ACCESS_DENIED},
        {"", ERROR_FILE_NOT_FOUND},
    };
    // Taken once the FIFO ends and the socket are open, so these are in both snapshots and only a
    // descriptor left by a refused open can differ.
    const std::set<int> before = Descriptors();
    for (const auto& c : cases) {
        // Several neighbouring cases expect the same code. Clearing it first keeps a value left by
        // the previous case from passing for this one.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(Open(c.path), INVALID_HANDLE_VALUE) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
    EXPECT_EQ(Descriptors(), before) << "a refused name was left open";
    // What does open is a file on a file system; what is no file is no such thing.
    HANDLE file = Open(MakeFile("regular", 10));
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileType(file), FILE_TYPE_DISK);
    CloseHandle(file);
    // A completion port is a valid handle but not a file, so the type query has to look at the
    // kind of handle, not just at whether it is one.
    HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 0);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetFileType(port), FILE_TYPE_UNKNOWN);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(port);
    char got[8];
    // All four bytes written above must still be there. The reader is non-blocking, so an emptied
    // FIFO would give -1 here instead of hanging the test.
    EXPECT_EQ(read(reader, got, sizeof(got)), 4) << "the FIFO's data was read by the open";
    close(listener);
    close(writer);
    close(reader);
}

// The length is the file's at the open for the first question before any read; a later
// question, or one after a read, sees the file as it is then.
TEST_F(KernelFileTest, LaterLengthQueriesAskTheSystem)
{
    const std::string path = MakeFile("growing", 5000);
    HANDLE file = Open(path, FILE_FLAG_OVERLAPPED);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size{};
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size.QuadPart, 5000);
    // The temporary stream is flushed at the end of the statement, so the next query must see 5000
    // + 100 = 5100. Repeating the length noted at the open would give 5000.
    std::ofstream(path, std::ios::binary | std::ios::app) << std::string(100, 'g');
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size.QuadPart, 5100);
    CloseHandle(file);

    HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 0);
    ASSERT_NE(port, nullptr);
    file = Open(path, FILE_FLAG_OVERLAPPED);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The file is tied to the port before the read starts, so that the read's completion is queued
    // there.
    ASSERT_NE(CreateIoCompletionPort(file, port, 1, 0), nullptr);
    std::vector<char> buffer(8192);
    OVERLAPPED overlapped{};
    // FALSE with ERROR_IO_PENDING means that the read was started, not that it failed.
    EXPECT_FALSE(ReadFile(file, buffer.data(), 4096, nullptr, &overlapped));
    ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
    DWORD bytes = 0;
    ULONG_PTR key = 0;
    OVERLAPPED* done = nullptr;
    // Buffer and OVERLAPPED must stay alive until this returns. The wait also puts the completed
    // read before the append that follows.
    ASSERT_TRUE(GetQueuedCompletionStatus(port, &bytes, &key, &done, INFINITE));
    std::ofstream(path, std::ios::binary | std::ios::app) << std::string(10, 'h');
    // This is the first length query on this handle, but it comes after a read, so it must give
    // 5100 + 10 = 5110 and not the 5100 of the open.
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size.QuadPart, 5110);
    CloseHandle(file);
    CloseHandle(port);
}

TEST_F(KernelFileTest, NothingIsOpenedForWritingOrCreated)
{
    const std::string path = MakeFile("f", 10);
    const std::u16string wide = Utf16FromNative(path);
    constexpr DWORD kGenericWrite = 0x40000000u;
    constexpr DWORD kOpenAlways = 4;
    EXPECT_EQ(CreateFileW(wide.c_str(), kGenericWrite, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    // A request for both kinds of access must be refused as a whole, not narrowed to reading.
    EXPECT_EQ(CreateFileW(wide.c_str(), GENERIC_READ | kGenericWrite, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    const std::u16string fresh = Utf16FromNative(m_folder + "/new");
    // Read access alone is acceptable, so the refusal here comes from the disposition. The name
    // does not exist yet, which lets the next check show that nothing was created.
    EXPECT_EQ(CreateFileW(fresh.c_str(), GENERIC_READ, 0, nullptr, kOpenAlways, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/new"));
}

TEST_F(KernelFileTest, OpenFileIsReadOnlyAndCloseOnExec)
{
    const std::string path = MakeFile("flags", 5000);
    const std::set<int> before = Descriptors();
    HANDLE file = Open(path);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    int fd = -1;
    for (int candidate : Descriptors()) {
        // The snapshot includes the listing's own descriptor, closed by now. With an error code,
        // its failed lookup gives an empty path that matches nothing; the other overload would
        // throw.
        std::error_code ec;
        if (std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(candidate), ec) == path)
            fd = candidate;
    }
    ASSERT_GE(fd, 0);
    const int flags = fcntl(fd, F_GETFL);
    // The access mode is a field and not a single bit, and O_RDONLY is 0, so it has to be masked
    // out and compared.
    EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
    // Close-on-exec is a flag of the descriptor, read with F_GETFD; F_GETFL does not report it.
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);

    LARGE_INTEGER size{};
    EXPECT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size.QuadPart, 5000);
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(Descriptors(), before);
}

TEST_F(KernelFileTest, NameThatIsNotUtf8Opens)
{
    // 0xFF and 0x80 cannot begin a UTF-8 character, and the final 0xC3 lacks its second byte. The
    // file is found only if these bytes survive the way to UTF-16 and back.
    const std::string path = MakeFile(std::string("\xff\x80 odd \xc3"), 3);
    HANDLE file = Open(path);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
}

// The fallback order: uncached buffered reads, then O_DIRECT, then plain buffered. A
// forced mode the kernel refuses makes the open fail instead of reading another way.
TEST_F(KernelFileTest, ReadModeFallsBackInOrderAndForcedModesNeverFallBack)
{
    for (const std::string& path : {MakeFile("on-disk", 4096), std::string("/proc/self/status")}) {
        SCOPED_TRACE(path);
        const struct {
            const char* name;
            ReadMode mode;
        } modes[] = {{"uncached", ReadMode::Uncached}, {"direct", ReadMode::Direct}, {"buffered", ReadMode::Buffered}};
        // What the kernel supports differs by machine and file system, so the expected mode is
        // found by trial: the first forced mode that opens, in fallback order. If uncached is
        // refused and direct opens, the unforced open below must choose direct.
        bool expectedFound = false;
        ReadMode expected = ReadMode::Buffered;
        for (const auto& m : modes) {
            setenv("QUILLET_READ_MODE", m.name, 1);
            HANDLE file = Open(path);
            if (file == INVALID_HANDLE_VALUE)
                continue;
            EXPECT_EQ(hooks::FileReadMode(file), m.mode) << m.name;
            CloseHandle(file);
            if (!expectedFound) {
                expected = m.mode;
                expectedFound = true;
            }
        }
        ASSERT_TRUE(expectedFound);
        unsetenv("QUILLET_READ_MODE");
        HANDLE file = Open(path);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        EXPECT_EQ(hooks::FileReadMode(file), expected);
        CloseHandle(file);
        // Without FILE_FLAG_NO_BUFFERING the cache is used as usual.
        file = Open(path, FILE_FLAG_OVERLAPPED);
        EXPECT_EQ(hooks::FileReadMode(file), ReadMode::Buffered);
        CloseHandle(file);
    }
    // A proc file takes neither uncached nor direct reads.
    setenv("QUILLET_READ_MODE", "direct", 1);
    EXPECT_EQ(Open("/proc/self/status"), INVALID_HANDLE_VALUE);
}

TEST(KernelVirtualMemory, CommittedBuffersArePageAlignedZeroedAndReleasedOnce)
{
    constexpr SIZE_T kSize = 0x100000;
    BYTE* p = static_cast<BYTE*>(VirtualAlloc(nullptr, kSize, MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4096, 0u);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[kSize - 1], 0);
    p[kSize - 1] = 1;
    // The refused release must leave the region allocated, or the correct one on the next line
    // would fail.
    EXPECT_FALSE(VirtualFree(p, kSize, MEM_RELEASE));  // a release names no size
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(p, 0, MEM_RELEASE));

    // Regions given back may be handed out again, each to one holder at a time.
    std::set<BYTE*> held;
    for (int i = 0; i < 6; ++i) {
        BYTE* q = static_cast<BYTE*>(VirtualAlloc(nullptr, kSize, MEM_COMMIT, PAGE_READWRITE));
        ASSERT_NE(q, nullptr);
        // insert reports false for an address already in the set, which would mean that two
        // holders share one region.
        EXPECT_TRUE(held.insert(q).second);
        q[0] = 1;
        q[kSize - 1] = 1;
    }
    for (BYTE* q : held)
        EXPECT_TRUE(VirtualFree(q, 0, MEM_RELEASE));
    EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_COMMIT, PAGE_READWRITE), nullptr);

    // The injected fault makes the next allocation fail, a path that is hard to reach otherwise.
    // It is cleared afterwards so that none of it reaches later tests.
    hooks::InjectFault(hooks::Fault::VirtualAlloc, 1);
    EXPECT_EQ(VirtualAlloc(nullptr, kSize, MEM_COMMIT, PAGE_READWRITE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    hooks::ClearFaults();
}

}  // namespace
