#include "digest/md5file.h"

#include <gtest/gtest.h>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "digest/md5.h"
#include "platform/base/encoding.h"
#include "platform/kernel/iocp.h"
#include "platform/kernel/kernel_test_hooks.h"
#include "tests/digest/digest_test_support.h"
#include "tests/digest/md5file_cases.h"

namespace {

using quillet::kernel::ReadMode;
namespace testing_hooks = quillet::kernel::testing;
using testing_hooks::Fault;
using digest_test::RecordingSinks;
using md5file_cases::StoppingSinks;
using digest_test::ScratchFolder;

using md5file_cases::ExpectedEvents;
constexpr long long MiB = md5file_cases::kMiB;

struct Setup {
    const char* engine;
    const char* mode;
    ReadMode readMode;
};

std::string SetupName(const ::testing::TestParamInfo<Setup>& info)
{
    return std::string(info.param.engine) + "_" + info.param.mode;
}

// Every case runs on both read engines and in every read mode; a combination the
// machine refuses is skipped, never passed silently in another mode.
class Md5FileTest : public ::testing::TestWithParam<Setup> {
protected:
    void SetUp() override
    {
        setenv("QUILLET_IO_ENGINE", GetParam().engine, 1);
        setenv("QUILLET_READ_MODE", GetParam().mode, 1);
        const std::string probe = m_folder.MakeFile("probe", 4096, 1);
        HANDLE file = CreateFileW(Utf16FromNative(probe).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OVERLAPPED | FILE_FLAG_NO_BUFFERING, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            GTEST_SKIP() << "read mode " << GetParam().mode << " refused here";
        ASSERT_EQ(testing_hooks::FileReadMode(file), GetParam().readMode);
        CloseHandle(file);
        HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 0);
        if (port == nullptr)
            GTEST_SKIP() << "io_uring refused here";
        ASSERT_EQ(testing_hooks::PortUsesUring(port), std::string(GetParam().engine) == "uring");
        CloseHandle(port);
    }
    void TearDown() override
    {
        testing_hooks::ClearFaults();
        testing_hooks::SetCompletionOrder({});
        unsetenv("QUILLET_IO_ENGINE");
        unsetenv("QUILLET_READ_MODE");
    }

    int Digest(const std::string& path, long* reads = nullptr)
    {
        const long before = testing_hooks::ReadsIssued();
        const int delivered = Md5File(&m_sinks, Utf16FromNative(path).c_str(), &m_sinks, &m_stop);
        if (reads != nullptr)
            *reads = testing_hooks::ReadsIssued() - before;
        return delivered;
    }

    ScratchFolder m_folder;
    RecordingSinks m_sinks;
    Md5StopFlag m_stop{0};
};

TEST_P(Md5FileTest, DigestsProgressAndReadsForEachLength)
{
    for (const auto& c : md5file_cases::Lengths()) {
        SCOPED_TRACE(c.length);
        const std::string path = m_folder.MakePatternFile("f" + std::to_string(c.length), c.length);
        m_sinks.events.clear();
        long reads = 0;
        EXPECT_EQ(Digest(path, &reads), 1);
        EXPECT_EQ(m_sinks.events, ExpectedEvents(c.length, c.digest));
        EXPECT_EQ(reads, md5file_cases::ExpectedReads(c.length));
        EXPECT_EQ(m_sinks.resultPath, Utf16FromNative(path));
    }
    // The case the interfaces spell out.
    const std::string path = m_folder.MakeFile("two and a half", 5 * MiB / 2, 25);
    m_sinks.events.clear();
    Digest(path);
    EXPECT_EQ(m_sinks.events, (std::vector<std::string>{"Reset", "400", "800", "1000",
                                                        "Result " + digest_test::OpenSslMd5OfFile(path), "Reset"}));
}

TEST_P(Md5FileTest, DataNotInTheCacheIsReadFromTheDevice)
{
    // Reads that must wait for the device take another road through the layer than
    // reads served from the cache.
    const long long length = 3 * MiB + 5;
    const std::string path = m_folder.MakeFile("cold", length, 31);
    const std::string digest = digest_test::OpenSslMd5OfFile(path);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
    EXPECT_EQ(Digest(path), 1);
    EXPECT_EQ(m_sinks.events, ExpectedEvents(length, digest));
}

TEST_P(Md5FileTest, CompletionsInReverseOrderGiveTheSameDigestAndRisingProgress)
{
    const long long length = 9 * MiB + 123;
    const std::string path = m_folder.MakeFile("reversed", length, 99);
    testing_hooks::SetCompletionOrder({3, 2, 1, 0});
    EXPECT_EQ(Digest(path), 1);
    EXPECT_EQ(m_sinks.events, ExpectedEvents(length, digest_test::OpenSslMd5OfFile(path)));
}

TEST_P(Md5FileTest, StopFlagAlreadySetReadsNothing)
{
    const std::string path = m_folder.MakeFile("stopped", 3 * MiB, 3);
    m_stop = 1;
    long reads = -1;
    EXPECT_EQ(Digest(path, &reads), 0);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(m_sinks.events, (std::vector<std::string>{"Reset", "Reset"}));
}

TEST_P(Md5FileTest, StopDuringTheFileLeavesWithReadsInFlightDrained)
{
    // The sink raises the stop flag at the first piece: three reads are still in
    // flight, and must be finished or cancelled before their buffers go.
    const std::string path = m_folder.MakeFile("stopped midway", 10 * MiB, 12);
    StoppingSinks sinks(&m_stop);
    EXPECT_EQ(Md5File(&sinks, Utf16FromNative(path).c_str(), &sinks, &m_stop), 0);
    // Slots parked before the stop are still replayed in the same pass (the flag is read
    // at the top of the loop): at most the four pieces read, then no result.
    ASSERT_GE(sinks.events.size(), 3u);
    EXPECT_LE(sinks.events.size(), 6u);
    EXPECT_EQ(sinks.events[1], "100");
    EXPECT_EQ(sinks.events.back(), "Reset");
    EXPECT_EQ(sinks.results, 0);

    // Nothing of that file is left behind in the layer to disturb the next one.
    m_stop = 0;
    EXPECT_EQ(Digest(path), 1);
    EXPECT_EQ(m_sinks.events, ExpectedEvents(10 * MiB, digest_test::OpenSslMd5OfFile(path)));
}

// The failures the loop itself does not provide for: each ends the call without a
// result, with nothing left in flight and nothing leaked, and the next file is fine.
TEST_P(Md5FileTest, FailuresEndTheCallWithoutAResult)
{
    const auto& file = md5file_cases::FailureFile();
    const long long length = file.length;
    const std::string path = m_folder.MakePatternFile("faulty", length);
    const std::string digest = file.digest;
    const int fdsBefore = digest_test::OpenDescriptors();
    for (const auto& c : md5file_cases::Failures()) {
        SCOPED_TRACE(c.what);
        testing_hooks::InjectFault(c.fault, c.nth);
        m_sinks.events.clear();
        m_sinks.results = 0;
        EXPECT_EQ(Digest(path), 0);
        ASSERT_FALSE(m_sinks.events.empty());
        EXPECT_EQ(m_sinks.events.front(), "Reset");
        EXPECT_EQ(m_sinks.events.back(), "Reset");
        EXPECT_EQ(m_sinks.results, 0);
        testing_hooks::ClearFaults();

        m_sinks.events.clear();
        EXPECT_EQ(Digest(path), 1);
        EXPECT_EQ(m_sinks.events, ExpectedEvents(length, digest));
    }
    EXPECT_EQ(digest_test::OpenDescriptors(), fdsBefore);
}

TEST_P(Md5FileTest, FailureWhileCompletionsAreHeldBackDrainsThem)
{
    // The failing read is released among three good ones still waiting to be hashed.
    const std::string path = m_folder.MakeFile("held", 6 * MiB, 8);
    testing_hooks::SetCompletionOrder({3, 2, 1, 0});
    testing_hooks::InjectFault(Fault::ReadError, 2);
    EXPECT_EQ(Digest(path), 0);
    EXPECT_EQ(m_sinks.results, 0);
    EXPECT_EQ(m_sinks.events.back(), "Reset");
}

INSTANTIATE_TEST_SUITE_P(EnginesAndModes, Md5FileTest,
                         ::testing::Values(Setup{"uring", "uncached", ReadMode::Uncached},
                                           Setup{"uring", "direct", ReadMode::Direct},
                                           Setup{"uring", "buffered", ReadMode::Buffered},
                                           Setup{"threads", "uncached", ReadMode::Uncached},
                                           Setup{"threads", "direct", ReadMode::Direct},
                                           Setup{"threads", "buffered", ReadMode::Buffered}),
                         SetupName);

// The bytes a file holds, read to the end with plain reads.
long long ContentLength(const char* path)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    std::vector<char> block(MiB);
    long long length = 0;
    for (;;) {
        const ssize_t n = pread(fd, block.data(), block.size(), length);
        if (n <= 0)
            break;
        length += n;
    }
    close(fd);
    return length;
}

// The kernel's /proc files say their length is 0 and hold data, handed out a page or
// so per read: they are hashed to their real end, as md5sum does, with no progress to
// show. A /sys file says 4096 and holds less: that looks like a file that changed
// while it was read, and gets no result rather than a digest of part of it.
class Md5FileSizeUnknownTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        setenv("QUILLET_IO_ENGINE", GetParam(), 1);
        HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 0);
        if (port == nullptr)
            GTEST_SKIP() << "io_uring refused here";
        ASSERT_EQ(testing_hooks::PortUsesUring(port), std::string(GetParam()) == "uring");
        CloseHandle(port);
    }
    void TearDown() override { unsetenv("QUILLET_IO_ENGINE"); }
};

TEST_P(Md5FileSizeUnknownTest, ProcFilesAreHashedToTheirEnd)
{
    const struct {
        const char* path;
        bool digested;
        const char* what;
    } cases[] = {
        {"/proc/version", true, "one short read"},
        {"/proc/self/cmdline", true, "one short read"},
        {"/proc/crypto", true, "a page or so per plain read"},
        {"/sys/devices/system/cpu/online", false, "says 4096, holds a few bytes"},
    };
    std::string absent;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + ": " + c.what);
        struct stat st;
        if (stat(c.path, &st) != 0) {
            absent += std::string(" ") + c.path;
            continue;
        }
        // The content must stay the same across reads for the comparison to mean anything.
        const std::string before = digest_test::OpenSslMd5OfFile(c.path);
        RecordingSinks sinks;
        Md5StopFlag stop{0};
        const long readsBefore = testing_hooks::ReadsIssued();
        const int delivered = Md5File(&sinks, Utf16FromNative(c.path).c_str(), &sinks, &stop);
        const long reads = testing_hooks::ReadsIssued() - readsBefore;
        ASSERT_EQ(digest_test::OpenSslMd5OfFile(c.path), before) << "the file changed between reads";
        ASSERT_NE(before, "D41D8CD98F00B204E9800998ECF8427E") << "the file holds data";
        if (c.digested) {
            EXPECT_EQ(st.st_size, 0);
            EXPECT_EQ(delivered, 1);
            EXPECT_EQ(sinks.events, (std::vector<std::string>{"Reset", "Result " + before, "Reset"}));
            // One read per whole buffer, each starting where a whole buffer ended, and
            // the one that came back short: the layer reads a piece to its end, as a
            // read of a file comes back short only there.
            EXPECT_EQ(reads, ContentLength(c.path) / MiB + 1);
        } else {
            EXPECT_EQ(delivered, 0);
            EXPECT_EQ(sinks.events, (std::vector<std::string>{"Reset", "Reset"}));
        }
    }
    if (!absent.empty())
        GTEST_SKIP() << "absent here:" << absent;
}

INSTANTIATE_TEST_SUITE_P(Engines, Md5FileSizeUnknownTest, ::testing::Values("uring", "threads"));

// What is not a regular file gets no result and never hangs.
TEST(Md5FileNotARegularFile, GivesNothingButTwoResets)
{
    ScratchFolder folder;
    const std::string fifo = folder.Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string cases[] = {folder.Path(""), folder.Path("missing"), fifo, "/dev/null", "/dev/zero"};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        RecordingSinks sinks;
        Md5StopFlag stop{0};
        EXPECT_EQ(Md5File(&sinks, Utf16FromNative(path).c_str(), &sinks, &stop), 0);
        EXPECT_EQ(sinks.events, (std::vector<std::string>{"Reset", "Reset"}));
    }
}

TEST(Md5FileName, AnyLinuxNameIsHashedAndReportedUnchanged)
{
    ScratchFolder folder;
    const std::string path = folder.MakeFile(std::string("bad\xff\xfe name \xe4\xb8\xad.bin"), 1000, 4);
    RecordingSinks sinks;
    Md5StopFlag stop{0};
    const std::u16string wide = Utf16FromNative(path);
    EXPECT_EQ(Md5File(&sinks, wide.c_str(), &sinks, &stop), 1);
    EXPECT_EQ(sinks.resultPath, wide);
    EXPECT_EQ(sinks.events[2], "Result " + digest_test::OpenSslMd5OfFile(path));
}

}  // namespace
