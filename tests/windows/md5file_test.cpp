// The file digester on the system's own completion ports and unbuffered overlapped
// reads: the digester's cases of the Linux tests, and what only Windows has (share
// modes, names that the system's wide-character calls take as they are).
#include "digest/md5file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/digest/md5file_cases.h"
#include "tests/windows/digester_hooks.h"
#include "tests/windows/windows_test_support.h"

namespace {

using digester_hooks::Fault;
using md5file_cases::ExpectedEvents;
using md5file_cases::kMiB;
using md5file_cases::RecordingSinks;
using md5file_cases::StoppingSinks;
using windows_test::ScratchFolder;
using windows_test::Utf8;

class Md5FileTest : public ::testing::Test {
protected:
    void SetUp() override { digester_hooks::TakeReadLog(); }
    void TearDown() override { digester_hooks::Clear(); }

    int Digest(const std::wstring& path)
    {
        m_sinks = RecordingSinks{};
        return Md5File(&m_sinks, path.c_str(), &m_sinks, &m_stop);
    }

    ScratchFolder m_folder;
    RecordingSinks m_sinks;
    Md5StopFlag m_stop{0};
};

TEST_F(Md5FileTest, DigestsProgressAndReadsForEachLength)
{
    for (const auto& c : md5file_cases::Lengths()) {
        SCOPED_TRACE(c.length);
        const std::wstring path = m_folder.MakePatternFile(L"f" + std::to_wstring(c.length), c.length);
        EXPECT_EQ(Digest(path), 1);
        EXPECT_EQ(m_sinks.events, ExpectedEvents(c.length, c.digest));
        EXPECT_EQ(m_sinks.resultPath, path);

        // Reads in offset order, one per piece, never more than four at once, and four
        // at once as soon as the file has four pieces. The read of an empty file finds
        // the end; Windows may refuse it as it is issued (Wine fails it on completion).
        const auto log = digester_hooks::TakeReadLog();
        if (c.length == 0)
            EXPECT_LE(log.issued, 1);
        else
            EXPECT_EQ(log.issued, md5file_cases::ExpectedReads(c.length));
        for (size_t i = 0; i < log.offsets.size(); ++i)
            EXPECT_EQ(log.offsets[i], static_cast<LONGLONG>(i) * kMiB);
        EXPECT_EQ(log.mostInFlight, std::min<long>(4, log.issued));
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
    EXPECT_EQ(Md5File(&sinks, path.c_str(), &sinks, &m_stop), 0);
    ASSERT_GE(sinks.events.size(), 3u);
    EXPECT_LE(sinks.events.size(), 6u);
    EXPECT_EQ(sinks.events.back(), "Reset");
    EXPECT_EQ(sinks.results, 0);

    m_stop = 0;
    EXPECT_EQ(Digest(path), 1);
    EXPECT_EQ(m_sinks.events, ExpectedEvents(file.length, file.digest));
}

// Each failure ends the call without a result and with nothing left in flight; the
// next file is fine, and no handle is left open.
TEST_F(Md5FileTest, FailuresEndTheCallWithoutAResult)
{
    const auto& file = md5file_cases::FailureFile();
    const std::wstring path = m_folder.MakePatternFile(L"faulty", file.length);
    DWORD handlesBefore = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handlesBefore);
    for (const auto& c : md5file_cases::Failures<Fault>()) {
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
    DWORD handlesAfter = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handlesAfter);
    EXPECT_EQ(handlesAfter, handlesBefore);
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
    for (LONGLONG lost : {1LL, kMiB - 5, kMiB, 3 * kMiB}) {
        SCOPED_TRACE(lost);
        digester_hooks::SetLengthSurplus(lost);
        EXPECT_EQ(Digest(path), 0);
        EXPECT_EQ(m_sinks.results, 0);
        EXPECT_EQ(m_sinks.events.back(), "Reset");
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
