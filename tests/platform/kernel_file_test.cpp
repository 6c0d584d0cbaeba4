#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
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
#include "platform/kernel/kernel_test_hooks.h"
#include "platform/kernel/virtual_memory.h"

namespace {

using quillet::kernel::ReadMode;
namespace hooks = quillet::kernel::testing;

class KernelFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillet-kernel-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override
    {
        unsetenv("QUILLET_READ_MODE");
        std::filesystem::remove_all(m_folder);
    }
    std::string MakeFile(const std::string& name, size_t length)
    {
        const std::string path = m_folder + "/" + name;
        std::ofstream(path, std::ios::binary) << std::string(length, 'q');
        return path;
    }
    static HANDLE Open(const std::string& path, DWORD flags = FILE_FLAG_OVERLAPPED | FILE_FLAG_NO_BUFFERING)
    {
        return CreateFileW(Utf16FromNative(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, flags,
                           nullptr);
    }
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
    const struct {
        std::string path;
        DWORD error;
    } cases[] = {
        {m_folder, ERROR_DIRECTORY},
        {m_folder + "/missing", ERROR_FILE_NOT_FOUND},
        {fifo, ERROR_ACCESS_DENIED},  // no writer: opening it must not wait for one
        {"/dev/null", ERROR_ACCESS_DENIED},
        {"", ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(Open(c.path), INVALID_HANDLE_VALUE) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
}

TEST_F(KernelFileTest, NothingIsOpenedForWritingOrCreated)
{
    const std::string path = MakeFile("f", 10);
    const std::u16string wide = Utf16FromNative(path);
    constexpr DWORD kGenericWrite = 0x40000000u;
    constexpr DWORD kOpenAlways = 4;
    EXPECT_EQ(CreateFileW(wide.c_str(), kGenericWrite, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileW(wide.c_str(), GENERIC_READ | kGenericWrite, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    const std::u16string fresh = Utf16FromNative(m_folder + "/new");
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
        std::error_code ec;
        if (std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(candidate), ec) == path)
            fd = candidate;
    }
    ASSERT_GE(fd, 0);
    const int flags = fcntl(fd, F_GETFL);
    EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);

    LARGE_INTEGER size{};
    EXPECT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size.QuadPart, 5000);
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(Descriptors(), before);
}

TEST_F(KernelFileTest, NameThatIsNotUtf8Opens)
{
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
    EXPECT_FALSE(VirtualFree(p, kSize, MEM_RELEASE));  // a release names no size
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(p, 0, MEM_RELEASE));

    // Regions given back may be handed out again, each to one holder at a time.
    std::set<BYTE*> held;
    for (int i = 0; i < 6; ++i) {
        BYTE* q = static_cast<BYTE*>(VirtualAlloc(nullptr, kSize, MEM_COMMIT, PAGE_READWRITE));
        ASSERT_NE(q, nullptr);
        EXPECT_TRUE(held.insert(q).second);
        q[0] = 1;
        q[kSize - 1] = 1;
    }
    for (BYTE* q : held)
        EXPECT_TRUE(VirtualFree(q, 0, MEM_RELEASE));
    EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_COMMIT, PAGE_READWRITE), nullptr);

    hooks::InjectFault(hooks::Fault::VirtualAlloc, 1);
    EXPECT_EQ(VirtualAlloc(nullptr, kSize, MEM_COMMIT, PAGE_READWRITE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    hooks::ClearFaults();
}

}  // namespace
