/*
 * Checks completion ports: posted packets, overlapped reads, their errors, cancelling and closing.
 * SetUp selects the engine and creates the port, OpenFile ties a patterned file to it, StartRead
 * issues a read of 1 MiB and Next takes one packet off the port. A read uses its OVERLAPPED and
 * buffer until it completes, so the fixture keeps the buffers until the file and port are closed.
 * Injected faults and the completion order are state outside the fixture, which TearDown resets.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/encoding.h"
#include "platform/kernel/iocp.h"
#include "platform/kernel/kernel_test_hooks.h"
#include "platform/kernel/virtual_memory.h"

namespace {

namespace hooks = quillet::kernel::testing;

// The size of each read and buffer here, so offsets that are multiples of it give reads that do
// not overlap.
constexpr DWORD MiB = 0x100000;

// Each case on both engines under the port: io_uring and the reader threads.
class KernelPortTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // Must be set before the port is created, since the engine is checked on the new port
        // right below.
        setenv("QUILLET_IO_ENGINE", GetParam(), 1);
        m_port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 0);
        // Where the system refuses an engine, its tests are skipped. TearDown still runs after a
        // skip, which is why it checks for a null port and an empty folder name.
        if (m_port == nullptr)
            GTEST_SKIP() << GetParam() << " refused here";
        ASSERT_EQ(hooks::PortUsesUring(m_port), std::string(GetParam()) == "uring");
        std::string pattern = (std::filesystem::temp_directory_path() / "quillet-port-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override
    {
        // The order matters: closing the port waits for reads in flight, so the buffers are
        // released only after that. Released earlier, they could still be written to by a read.
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
        if (m_port != nullptr)
            CloseHandle(m_port);
        for (void* buffer : m_buffers)
            VirtualFree(buffer, 0, MEM_RELEASE);
        hooks::ClearFaults();
        hooks::SetCompletionOrder({});
        unsetenv("QUILLET_IO_ENGINE");
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder);
    }

    // A file whose byte at offset i is i * 7 + i / MiB, associated with the port under key 7.
    void OpenFile(size_t length)
    {
        const std::string path = m_folder + "/data";
        std::string content(length, '\0');
        // The term i * 7 repeats every 256 bytes, so alone it would look the same in each MiB.
        // Adding i / MiB tells them apart: the byte at offset 0 is 0, the one at offset MiB is 1.
        for (size_t i = 0; i < length; ++i)
            content[i] = static_cast<char>(i * 7 + i / MiB);
        std::ofstream(path, std::ios::binary) << content;
        m_file = CreateFileW(Utf16FromNative(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OVERLAPPED | FILE_FLAG_NO_BUFFERING, nullptr);
        ASSERT_NE(m_file, INVALID_HANDLE_VALUE);
        // Tying a file to an existing port returns that port's handle, not a new one.
        ASSERT_EQ(CreateIoCompletionPort(m_file, m_port, 7, 0), m_port);
    }
    BYTE* Buffer()
    {
        m_buffers.push_back(VirtualAlloc(nullptr, MiB, MEM_COMMIT, PAGE_READWRITE));
        return static_cast<BYTE*>(m_buffers.back());
    }
    void StartRead(OVERLAPPED* ov, BYTE* buffer, unsigned long long offset)
    {
        *ov = OVERLAPPED{};
        // The 64-bit offset is passed in two halves; the offsets in these tests fit in the low
        // one, so the high half is 0.
        ov->Offset = static_cast<DWORD>(offset);
        ov->OffsetHigh = static_cast<DWORD>(offset >> 32);
        // A read that started well returns FALSE with ERROR_IO_PENDING; its outcome arrives later
        // through the port.
        EXPECT_FALSE(ReadFile(m_file, buffer, MiB, nullptr, ov));
        EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    }
    OVERLAPPED* Next(BOOL* ok = nullptr, DWORD* bytes = nullptr, ULONG_PTR* key = nullptr)
    {
        DWORD b = 0;
        ULONG_PTR k = 0;
        OVERLAPPED* ov = nullptr;
        // The five-second limit turns a lost completion into a null result instead of a hang.
        // FALSE with a non-null ov is different: a packet was taken, and its read had failed.
        const BOOL result = GetQueuedCompletionStatus(m_port, &b, &k, &ov, 5000);
        if (ok)
            *ok = result;
        if (bytes)
            *bytes = b;
        if (key)
            *key = k;
        return ov;
    }

    HANDLE m_port = nullptr;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    std::string m_folder;
    std::vector<void*> m_buffers;
};

TEST_P(KernelPortTest, PostedPacketsComeOutInOrderUntouched)
{
    OVERLAPPED a{}, b{};
    // A marker value: posting must pass the structure through without writing a byte count into
    // it.
    a.InternalHigh = 1234;
    EXPECT_TRUE(PostQueuedCompletionStatus(m_port, 5, 2, &a));
    EXPECT_TRUE(PostQueuedCompletionStatus(m_port, 6, 3, &b));
    BOOL ok;
    DWORD bytes;
    ULONG_PTR key;
    EXPECT_EQ(Next(&ok, &bytes, &key), &a);
    EXPECT_TRUE(ok);
    EXPECT_EQ(bytes, 5u);
    EXPECT_EQ(key, 2u);
    EXPECT_EQ(a.InternalHigh, 1234u);
    EXPECT_EQ(Next(&ok, &bytes, &key), &b);
    EXPECT_EQ(key, 3u);
}

TEST_P(KernelPortTest, WaitRunsOutWhenNothingComes)
{
    // Starts as a non-null value, so the check below proves that the timeout cleared it.
    OVERLAPPED* ov = reinterpret_cast<OVERLAPPED*>(1);
    EXPECT_FALSE(GetQueuedCompletionStatus(m_port, nullptr, nullptr, &ov, 20));
    EXPECT_EQ(ov, nullptr);
    EXPECT_EQ(GetLastError(), WAIT_TIMEOUT);
}

TEST_P(KernelPortTest, ReadsCompleteWithTheirDataAndCount)
{
    // Gives one full read and one short one: the second asks for 1 MiB where 3000 bytes are left.
    OpenFile(MiB + 3000);
    BYTE* first = Buffer();
    BYTE* second = Buffer();
    OVERLAPPED a, b;
    StartRead(&a, first, 0);
    StartRead(&b, second, MiB);
    std::vector<OVERLAPPED*> done;
    for (int i = 0; i < 2; ++i) {
        BOOL ok;
        ULONG_PTR key;
        done.push_back(Next(&ok, nullptr, &key));
        EXPECT_TRUE(ok);
        EXPECT_EQ(key, 7u);
    }
    // The two reads may finish in either order, but each must come out exactly once.
    EXPECT_TRUE((done == std::vector<OVERLAPPED*>{&a, &b}) || (done == std::vector<OVERLAPPED*>{&b, &a}));
    EXPECT_EQ(a.InternalHigh, MiB);
    EXPECT_EQ(b.InternalHigh, 3000u);  // up to the end of the file only
    EXPECT_EQ(a.Internal, 0u);
    for (size_t i : {size_t{0}, size_t{1}, size_t{MiB - 1}})
        EXPECT_EQ(first[i], static_cast<BYTE>(i * 7));
    // Offsets in the second MiB have i / MiB equal to 1, hence the added 1. The last byte, at
    // 2999, comes to 20993 + 1, whose low eight bits are 2.
    for (size_t i : {size_t{0}, size_t{2999}})
        EXPECT_EQ(second[i], static_cast<BYTE>((MiB + i) * 7 + 1));
}

TEST_P(KernelPortTest, FailedReadComesBackWithItsHeaderAndError)
{
    OpenFile(5000);
    // This fault strikes the read after it has started: StartRead still expects a pending read,
    // and the error arrives with the packet.
    hooks::InjectFault(hooks::Fault::ReadError, 1);
    OVERLAPPED ov;
    StartRead(&ov, Buffer(), 0);
    BOOL ok = TRUE;
    ULONG_PTR key = 0;
    EXPECT_EQ(Next(&ok, nullptr, &key), &ov);
    EXPECT_FALSE(ok);
    EXPECT_EQ(GetLastError(), ERROR_READ_FAULT);
    EXPECT_EQ(ov.Internal, ERROR_READ_FAULT);
    EXPECT_EQ(key, 7u);
}

// As the platform's: a read that starts at the end, or past it, fails through the port
// with ERROR_HANDLE_EOF and nothing read, also for an empty file.
TEST_P(KernelPortTest, ReadAtTheEndFailsWithEndOfFile)
{
    struct Case {
        size_t length;
        unsigned long long offset;
    } cases[] = {{0, 0}, {5000, 5000}, {5000, 3 * MiB}};
    for (const Case& c : cases) {
        // OpenFile overwrites m_file, and TearDown closes just the last handle, so the previous
        // case's file is closed here.
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
        OpenFile(c.length);
        OVERLAPPED ov;
        StartRead(&ov, Buffer(), c.offset);
        BOOL ok = TRUE;
        EXPECT_EQ(Next(&ok), &ov) << c.length << " at " << c.offset;
        EXPECT_FALSE(ok);
        EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
        EXPECT_EQ(ov.InternalHigh, 0u);
    }
}

TEST_P(KernelPortTest, RefusedReadsAndAssociationsSayWhy)
{
    OVERLAPPED ov{};
    const std::string path = m_folder + "/loose";
    std::ofstream(path) << "x";
    HANDLE loose = CreateFileW(Utf16FromNative(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(loose, INVALID_HANDLE_VALUE);
    BYTE* buffer = Buffer();
    EXPECT_FALSE(ReadFile(loose, buffer, MiB, nullptr, &ov));  // not associated with a port
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(CancelIoEx(loose, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NOT_FOUND);
    ASSERT_EQ(CreateIoCompletionPort(loose, m_port, 1, 0), m_port);
    EXPECT_EQ(CreateIoCompletionPort(loose, m_port, 1, 0), nullptr);  // once only
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Unlike ReadError, this fault stops the read from starting, so the error comes from ReadFile
    // itself and there is nothing to cancel afterwards.
    hooks::InjectFault(hooks::Fault::ReadIssue, 1);
    EXPECT_FALSE(ReadFile(loose, buffer, MiB, nullptr, &ov));
    EXPECT_NE(GetLastError(), ERROR_IO_PENDING);
    EXPECT_FALSE(CancelIoEx(loose, nullptr));  // nothing was started
    CloseHandle(loose);
}

TEST_P(KernelPortTest, HeldCompletionsComeOutInTheChosenOrder)
{
    OpenFile(4 * MiB);
    // The numbers refer to reads by the order they were started, counted from 0: here the fourth
    // read started comes out first and the first one last.
    hooks::SetCompletionOrder({3, 2, 1, 0});
    OVERLAPPED ov[4];
    for (int i = 0; i < 4; ++i)
        StartRead(&ov[i], Buffer(), static_cast<unsigned long long>(i) * MiB);
    for (int i = 3; i >= 0; --i)
        EXPECT_EQ(Next(), &ov[i]);

    // Fewer reads in flight than the order holds: released once all of them are held,
    // in the same ranking.
    StartRead(&ov[0], Buffer(), 0);
    // With two reads in flight, ranks 3 and 2 have no read to wait for; 1 still goes before 0.
    StartRead(&ov[1], Buffer(), MiB);
    EXPECT_EQ(Next(), &ov[1]);
    EXPECT_EQ(Next(), &ov[0]);

    // A new order counts from the next read started, so these three are again 0, 1 and 2.
    hooks::SetCompletionOrder({1, 0, 2});
    for (int i = 0; i < 3; ++i)
        StartRead(&ov[i], Buffer(), static_cast<unsigned long long>(i) * MiB);
    EXPECT_EQ(Next(), &ov[1]);
    EXPECT_EQ(Next(), &ov[0]);
    EXPECT_EQ(Next(), &ov[2]);
}

TEST_P(KernelPortTest, ClosingThePortWaitsForReadsInFlight)
{
    OpenFile(4 * MiB);
    OVERLAPPED ov[4];
    for (int i = 0; i < 4; ++i)
        StartRead(&ov[i], Buffer(), static_cast<unsigned long long>(i) * MiB);
    CancelIoEx(m_file, nullptr);  // FALSE when they have all finished already
    // Must return only when no read can write to its buffer any more, whether it finished or was
    // cancelled.
    EXPECT_TRUE(CloseHandle(m_port));
    // Keeps TearDown from closing the same handle twice.
    m_port = nullptr;
    // The buffers are released by TearDown; a read still writing would be caught by
    // the sanitizers. The file's reads now have no port.
    OVERLAPPED again{};
    EXPECT_FALSE(ReadFile(m_file, m_buffers[0], MiB, nullptr, &again));
    EXPECT_NE(GetLastError(), ERROR_IO_PENDING);
}

TEST_P(KernelPortTest, CancelledReadsStillCompleteThroughThePort)
{
    OpenFile(4 * MiB);
    OVERLAPPED ov[4];
    for (int i = 0; i < 4; ++i)
        StartRead(&ov[i], Buffer(), static_cast<unsigned long long>(i) * MiB);
    // The cancel may catch none, some or all of the reads, so the loop accepts both outcomes but
    // demands four packets. A read that escaped must be complete: the file is exactly 4 MiB, so
    // none is cut short by its end.
    CancelIoEx(m_file, nullptr);
    for (int i = 0; i < 4; ++i) {
        BOOL ok;
        OVERLAPPED* done = Next(&ok);
        ASSERT_NE(done, nullptr);
        if (!ok)
            EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
        else
            EXPECT_EQ(done->InternalHigh, MiB);
    }
}

TEST_P(KernelPortTest, PacketPostedFromAnotherThreadWakesTheWaiter)
{
    OVERLAPPED ov{};
    // The pause gives the main thread time to start waiting. Should the packet be posted first, it
    // stays queued and the test still passes.
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        PostQueuedCompletionStatus(m_port, 0, 9, &ov);
    });
    ULONG_PTR key = 0;
    OVERLAPPED* got = nullptr;
    EXPECT_TRUE(GetQueuedCompletionStatus(m_port, nullptr, &key, &got, INFINITE));
    EXPECT_EQ(got, &ov);
    EXPECT_EQ(key, 9u);
    // The thread uses ov and the fixture by reference, so it must end before they go away.
    poster.join();
}

// The names serve both as the value of QUILLET_IO_ENGINE and as the text SetUp compares to learn
// which engine to expect.
INSTANTIATE_TEST_SUITE_P(Engines, KernelPortTest, ::testing::Values("uring", "threads"));

TEST(KernelPort, InvalidHandlesAreRefused)
{
    OVERLAPPED* ov = reinterpret_cast<OVERLAPPED*>(1);
    EXPECT_FALSE(GetQueuedCompletionStatus(nullptr, nullptr, nullptr, &ov, 0));
    // Even a call refused for its handle must clear the pointer, so a caller does not take the old
    // value for a packet.
    EXPECT_EQ(ov, nullptr);
    EXPECT_FALSE(PostQueuedCompletionStatus(nullptr, 0, 0, nullptr));
    // INVALID_HANDLE_VALUE in place of a file asks for a new port, which requires a null second
    // argument; anything else there is refused.
    EXPECT_EQ(CreateIoCompletionPort(INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, 0, 0), nullptr);
}

}  // namespace
