// The file digester on the system's own completion ports and unbuffered overlapped
// reads, held to Windows' rules by the hooks (digester_hooks.h): the digester's cases of
// the Linux tests, and what only Windows has (share modes, devices and pipes, names that
// the system's wide-character calls take as they are).
#include "digest/md5file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/digest/md5file_cases.h"
#include "tests/windows/digester_hooks.h"
#include "tests/windows/windows_test_support.h"

namespace {

using digester_hooks::EndOfFile;
using digester_hooks::Fault;
using md5file_cases::ExpectedEvents;
using md5file_cases::kMiB;
using md5file_cases::RecordingSinks;
using md5file_cases::StoppingSinks;
using windows_test::ScratchFolder;
using windows_test::Utf8;

const EndOfFile kEndsOfFile[] = {EndOfFile::AtOnce, EndOfFile::OnCompletion};

const char* Name(EndOfFile when) { return when == EndOfFile::AtOnce ? "end of file at once" : "end of file on completion"; }

// Md5File, and what Windows requires of it once it has returned, whatever the outcome:
// no read of its own still in flight, no buffer released under a read, no wait that
// would never end, and every file, port and event it opened closed.
int CheckedMd5File(CMd5Progress* progress, const std::wstring& path, CMd5Interface* result, const Md5StopFlag* stop)
{
    const digester_hooks::OpenHandles before = digester_hooks::CountOpenHandles();
    const int delivered = Md5File(progress, path.c_str(), result, stop);
    EXPECT_EQ(digester_hooks::ReadsInFlight(), 0) << "reads still in flight";
    const digester_hooks::Breaches breaches = digester_hooks::TakeBreaches();
    EXPECT_EQ(breaches.freedUnderRead, 0) << "buffers released under reads in flight";
    EXPECT_EQ(breaches.endlessWaits, 0) << "waits that would never end";
    const digester_hooks::OpenHandles after = digester_hooks::CountOpenHandles();
    EXPECT_EQ(after.files, before.files) << "files left open";
    EXPECT_EQ(after.ports, before.ports) << "ports left open";
    EXPECT_EQ(after.events, before.events) << "events left open";
    return delivered;
}

class Md5FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        digester_hooks::TakeReadLog();
        digester_hooks::TakeBreaches();
    }
    void TearDown() override { digester_hooks::Clear(); }

    int Digest(const std::wstring& path)
    {
        m_sinks = RecordingSinks{};
        return CheckedMd5File(&m_sinks, path, &m_sinks, &m_stop);
    }

    ScratchFolder m_folder;
    RecordingSinks m_sinks;
    Md5StopFlag m_stop{0};
};

TEST_F(Md5FileTest, DigestsProgressAndReadsForEachLength)
{
    for (EndOfFile when : kEndsOfFile) {
        digester_hooks::SetEndOfFile(when);
        for (const auto& c : md5file_cases::Lengths()) {
            SCOPED_TRACE(std::string(Name(when)) + ", length " + std::to_string(c.length));
            const std::wstring path = m_folder.MakePatternFile(L"f" + std::to_wstring(c.length), c.length);
            EXPECT_EQ(Digest(path), 1);
            EXPECT_EQ(m_sinks.events, ExpectedEvents(c.length, c.digest));
            EXPECT_EQ(m_sinks.resultPath, path);

            // Reads in offset order, one per piece, never more than four at once, and
            // four at once as soon as the file has four pieces, each of them aligned as
            // unbuffered reads must be. The read of an empty file finds the end; when
            // the system refuses it as it is issued, it was never accepted.
            const auto log = digester_hooks::TakeReadLog();
            EXPECT_EQ(log.unaligned, 0);
            if (c.length == 0)
                EXPECT_EQ(log.issued, when == EndOfFile::AtOnce ? 0 : 1);
            else
                EXPECT_EQ(log.issued, md5file_cases::ExpectedReads(c.length));
            for (size_t i = 0; i < log.offsets.size(); ++i)
                EXPECT_EQ(log.offsets[i], static_cast<LONGLONG>(i) * kMiB);
            EXPECT_EQ(log.mostInFlight, std::min<long>(4, log.issued));
        }
    }
}

// A file whose length says 0 and holds data, as the Linux kernel's /proc files do: it
// is read to where a read comes back short, one whole buffer after another, so every
// read starts at a multiple of the sector size, as unbuffered reads must.
TEST_F(Md5FileTest, LengthThatSaysZeroIsReadToTheEndInWholeBuffers)
{
    for (EndOfFile when : kEndsOfFile) {
        digester_hooks::SetEndOfFile(when);
        for (long long length : {1LL, 4095LL, 4096LL, kMiB - 1, kMiB, kMiB + 1, 5 * kMiB / 2}) {
            SCOPED_TRACE(std::string(Name(when)) + ", length " + std::to_string(length));
            const auto& file = md5file_cases::LengthCase(length);
            const std::wstring path = m_folder.MakePatternFile(L"says 0", file.length);
            digester_hooks::SetLengthSurplus(-file.length);
            EXPECT_EQ(Digest(path), 1);
            EXPECT_EQ(m_sinks.events, (std::vector<std::string>{"Reset", "Result " + std::string(file.digest), "Reset"}));
            const auto log = digester_hooks::TakeReadLog();
            EXPECT_EQ(log.unaligned, 0);
            for (size_t i = 0; i < log.offsets.size(); ++i)
                EXPECT_EQ(log.offsets[i], static_cast<LONGLONG>(i) * kMiB);
        }
    }
}

TEST_F(Md5FileTest, CompletionsOutOfOrderAreHashedInFileOrder)
{
    const auto& file = md5file_cases::LengthCase(9 * kMiB);
    const std::wstring path = m_folder.MakePatternFile(L"reordered", file.length);
    for (const std::vector<int>& order : {std::vector<int>{3, 2, 1, 0}, std::vector<int>{1, 3, 0, 2}}) {
        SCOPED_TRACE(::testing::PrintToString(order));
        digester_hooks::SetCompletionOrder(order);
        EXPECT_EQ(Digest(path), 1);
        EXPECT_EQ(m_sinks.events, ExpectedEvents(file.length, file.digest));
    }
}

TEST_F(Md5FileTest, StopFlagAlreadySetReadsNothing)
{
    const std::wstring path = m_folder.MakePatternFile(L"stopped", 3 * kMiB);
    m_stop = 1;
    EXPECT_EQ(Digest(path), 0);
    EXPECT_EQ(digester_hooks::TakeReadLog().issued, 0);
    EXPECT_EQ(m_sinks.events, (std::vector<std::string>{"Reset", "Reset"}));
}

TEST_F(Md5FileTest, StopDuringTheFileLeavesWithReadsInFlightDrained)
{
    // The sink raises the stop flag at the first piece, with three reads in flight.
    const auto& file = md5file_cases::LengthCase(9 * kMiB);
    const std::wstring path = m_folder.MakePatternFile(L"stopped midway", file.length);
    StoppingSinks sinks(&m_stop);
    EXPECT_EQ(CheckedMd5File(&sinks, path, &sinks, &m_stop), 0);
    ASSERT_GE(sinks.events.size(), 3u);
    EXPECT_LE(sinks.events.size(), 6u);
    EXPECT_EQ(sinks.events.back(), "Reset");
    EXPECT_EQ(sinks.results, 0);

    m_stop = 0;
    EXPECT_EQ(Digest(path), 1);
    EXPECT_EQ(m_sinks.events, ExpectedEvents(file.length, file.digest));
}

// Each failure ends the call without a result and with nothing left in flight and no
// handle left open; the next file is fine.
TEST_F(Md5FileTest, FailuresEndTheCallWithoutAResult)
{
    const auto& file = md5file_cases::FailureFile();
    const std::wstring path = m_folder.MakePatternFile(L"faulty", file.length);
    for (const auto& c : md5file_cases::Failures()) {
        SCOPED_TRACE(c.what);
        digester_hooks::InjectFault(c.fault, c.nth);
        EXPECT_EQ(Digest(path), 0);
        ASSERT_FALSE(m_sinks.events.empty());
        EXPECT_EQ(m_sinks.events.front(), "Reset");
        EXPECT_EQ(m_sinks.events.back(), "Reset");
        EXPECT_EQ(m_sinks.results, 0);
        digester_hooks::Clear();

        EXPECT_EQ(Digest(path), 1);
        EXPECT_EQ(m_sinks.events, ExpectedEvents(file.length, file.digest));
    }
}

TEST_F(Md5FileTest, FailureWhileCompletionsAreHeldBackDrainsThem)
{
    const std::wstring path = m_folder.MakePatternFile(L"held", 6 * kMiB);
    digester_hooks::SetCompletionOrder({3, 2, 1, 0});
    digester_hooks::InjectFault(Fault::ReadError, 2);
    EXPECT_EQ(Digest(path), 0);
    EXPECT_EQ(m_sinks.results, 0);
    EXPECT_EQ(m_sinks.events.back(), "Reset");
}

// A file that loses its tail after its length was read: the reads come back short of
// the length, and the part that was read is not passed off as the file's digest.
TEST_F(Md5FileTest, FileShorterThanItsLengthGivesNoResult)
{
    const auto& file = md5file_cases::FailureFile();
    const std::wstring path = m_folder.MakePatternFile(L"shrinking", file.length);
    for (EndOfFile when : kEndsOfFile) {
        digester_hooks::SetEndOfFile(when);
        for (LONGLONG lost : {1LL, kMiB - 5, kMiB, 3 * kMiB}) {
            SCOPED_TRACE(std::string(Name(when)) + ", lost " + std::to_string(lost));
            digester_hooks::SetLengthSurplus(lost);
            EXPECT_EQ(Digest(path), 0);
            EXPECT_EQ(m_sinks.results, 0);
            EXPECT_EQ(m_sinks.events.back(), "Reset");
        }
    }
}

// On Windows nobody can cut a file short while it is hashed: the digester shares it
// for reading only, so an attempt to open it for writing fails.
TEST_F(Md5FileTest, NoWriterGetsInWhileTheFileIsRead)
{
    const auto& file = md5file_cases::FailureFile();
    const std::wstring path = m_folder.MakePatternFile(L"locked while read", file.length);
    std::vector<DWORD> errors;
    digester_hooks::SetReadObserver([&](HANDLE) {
        HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        errors.push_back(writer == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS);
        if (writer != INVALID_HANDLE_VALUE)
            CloseHandle(writer);
    });
    EXPECT_EQ(Digest(path), 1);
    EXPECT_EQ(m_sinks.events, ExpectedEvents(file.length, file.digest));
    ASSERT_FALSE(errors.empty());
    for (DWORD error : errors)
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
}

TEST_F(Md5FileTest, WhatCannotBeOpenedGivesNothingButTwoResets)
{
    CreateDirectoryW(m_folder.Path(L"a folder").c_str(), nullptr);
    // A file someone else holds open without sharing it.
    const std::wstring held = m_folder.MakePatternFile(L"held open", 100);
    HANDLE holder = CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const std::wstring cases[] = {m_folder.Path(L"missing"), m_folder.Path(L"a folder"), held,
                                  m_folder.Path(L"missing\\below"), L""};
    for (const std::wstring& path : cases) {
        SCOPED_TRACE(Utf8(path));
        EXPECT_EQ(Digest(path), 0);
        EXPECT_EQ(m_sinks.events, (std::vector<std::string>{"Reset", "Reset"}));
    }
    CloseHandle(holder);
}

// Only files are hashed: what the system says is a device, a pipe or of no known kind
// is never read, so none of them can block the worker, and gives no result. The real
// devices too: the null device and the console.
TEST_F(Md5FileTest, WhatIsNotAFileIsNeverRead)
{
    const std::wstring path = m_folder.MakePatternFile(L"not a file", 3 * kMiB);
    for (DWORD type : {DWORD(FILE_TYPE_CHAR), DWORD(FILE_TYPE_PIPE)}) {
        SCOPED_TRACE(type);
        digester_hooks::SetFileType(type);
        EXPECT_EQ(Digest(path), 0);
        EXPECT_EQ(m_sinks.events, (std::vector<std::string>{"Reset", "Reset"}));
        EXPECT_EQ(digester_hooks::TakeReadLog().issued, 0);
    }
    digester_hooks::SetFileType(0);
    for (const wchar_t* device : {L"NUL", L"CON", L"\\\\.\\NUL"}) {
        SCOPED_TRACE(Utf8(device));
        EXPECT_EQ(Digest(device), 0);
        EXPECT_EQ(m_sinks.events, (std::vector<std::string>{"Reset", "Reset"}));
        EXPECT_EQ(digester_hooks::TakeReadLog().issued, 0);
    }
}

TEST_F(Md5FileTest, OddNamesAreHashedAndReportedUnchanged)
{
    const std::wstring names[] = {
        L"中文 名字.bin",       // Chinese with a space
        L" leading space",      // a space first: Windows keeps it
        L"several   spaces",
        L"#%&'(),;=@[]^`{}~+",  // every punctuation a name may hold
        L"\U0001F600 outside the BMP",
        L"no extension",
        L"dots.in.the.name.txt",
        L"ÄÖÜ äöü ß é",
    };
    const auto& file = md5file_cases::LengthCase(4096);
    for (const std::wstring& name : names) {
        SCOPED_TRACE(Utf8(name));
        const std::wstring path = m_folder.MakePatternFile(name, file.length);
        EXPECT_EQ(Digest(path), 1);
        EXPECT_EQ(m_sinks.events, ExpectedEvents(file.length, file.digest));
        EXPECT_EQ(m_sinks.resultPath, path);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    digester_hooks::Install();
    return RUN_ALL_TESTS();
}
