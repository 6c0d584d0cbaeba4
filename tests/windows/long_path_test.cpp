// Paths of any length on a Windows without the long-path switch. The hooks hold the
// system's calls to the legacy limit, which Wine does not keep; the digester and the
// real hash worker (the window's own worker thread, folder test and folder pass) must
// then hand the system the long form of every path that needs it, while the path line
// and the results keep the path as it was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/quillet_dlg.h"
#include "digest/long_path.h"
#include "digest/md5file.h"
#include "tests/digest/md5file_cases.h"
#include "tests/windows/import_hooks.h"
#include "tests/windows/long_path_hooks.h"
#include "tests/windows/windows_test_support.h"

namespace {

using long_path_hooks::Call;
using windows_test::ScratchFolder;
using windows_test::Utf8;

const std::wstring kLong = L"\\\\?\\";

// Known digests (RFC 1321's test suite), one content per file.
struct Content {
    const char* text;
    const wchar_t* md5;
};
const Content kContents[] = {
    {"a", L"0CC175B9C0F1B6A831C399E269772661"},
    {"abc", L"900150983CD24FB0D6963F7D28E17F72"},
    {"message digest", L"F96B697D7CB7938D525A2F31AAF161D0"},
    {"abcdefghijklmnopqrstuvwxyz", L"C3FCD3D76192E4007DFB496CCA67E13B"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     L"57EDF4A22BE3C955AC49DA2E2107B67A"},
};

// `base`, then folders of at most 200 characters named by `fill`, to exactly `length`
// characters.
std::wstring PathOfLength(const std::wstring& base, size_t length, wchar_t fill)
{
    std::wstring path = base;
    while (path.size() + 1 < length) {
        size_t part = std::min<size_t>(length - path.size() - 1, 200);
        if (length - path.size() - 1 - part == 1)
            --part;  // leave room for a separator and a name after this part
        path += L'\\' + std::wstring(part, fill);
    }
    return path;
}

// Made through the long form, which every system takes.
void MakeFolders(const std::wstring& folder, const std::wstring& under)
{
    for (size_t at = folder.find(L'\\', under.size() + 1);; at = folder.find(L'\\', at + 1)) {
        CreateDirectoryW((kLong + folder.substr(0, at)).c_str(), nullptr);
        if (at == std::wstring::npos)
            break;
    }
}

void WriteFile(const std::wstring& path, const std::string& content)
{
    HANDLE file = CreateFileW((kLong + path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << Utf8(path);
    DWORD written = 0;
    ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
    ASSERT_EQ(written, content.size());
}

// The paths `function` was called with.
std::vector<std::wstring> PathsOf(const std::vector<Call>& calls, const std::string& function)
{
    std::vector<std::wstring> paths;
    for (const Call& c : calls) {
        if (c.function == function)
            paths.push_back(c.path);
    }
    return paths;
}

bool Contains(const std::vector<std::wstring>& paths, const std::wstring& path)
{
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

// The program's own form of a path for the system's calls: the conversion by itself.
TEST(LongPathForm, GivesTheLongFormOfTheFullPathFrom248Characters)
{
    ScratchFolder folder;
    const std::wstring cwd = folder.Path(L"cwd");
    ASSERT_TRUE(CreateDirectoryW(cwd.c_str(), nullptr));
    WCHAR before[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, before);
    ASSERT_TRUE(SetCurrentDirectoryW(cwd.c_str()));
    // A relative name whose full path (cwd, '\', the name) has `length` characters.
    auto relative = [&](size_t length) { return std::wstring(length - cwd.size() - 1, L'r'); };
    const std::wstring drive = cwd.substr(0, 2);

    const std::wstring x300(300, L'x');
    const std::wstring x247 = L"C:\\" + std::wstring(244, L'y');
    const std::wstring x248 = L"C:\\" + std::wstring(245, L'y');
    const struct {
        std::wstring path, expected;
    } cases[] = {
        {L"C:\\short\\file.txt", L"C:\\short\\file.txt"},
        {x247, x247},
        {x248, kLong + x248},
        {L"C:\\" + x300, kLong + L"C:\\" + x300},
        {L"C:\\" + x300 + L"\\" + x300 + L"\\" + x300, kLong + L"C:\\" + x300 + L"\\" + x300 + L"\\" + x300},
        // What the long form would take literally is resolved first.
        {L"C:/" + x300 + L"/./sub/../f", kLong + L"C:\\" + x300 + L"\\f"},
        {L"C:\\" + x300 + L"\\\\f", kLong + L"C:\\" + x300 + L"\\f"},
        // Shares.
        {L"\\\\server\\share\\f", L"\\\\server\\share\\f"},
        {L"\\\\server\\share\\" + x300, kLong + L"UNC\\server\\share\\" + x300},
        // In the long form or the device namespace already.
        {kLong + L"C:\\short", kLong + L"C:\\short"},
        {kLong + L"C:\\" + x300, kLong + L"C:\\" + x300},
        {kLong + L"UNC\\server\\share\\" + x300, kLong + L"UNC\\server\\share\\" + x300},
        {L"\\\\.\\pipe\\" + x300, L"\\\\.\\pipe\\" + x300},
        // Relative to the current folder, and to the current drive's root.
        {L"short.txt", L"short.txt"},
        {relative(247), relative(247)},
        {relative(248), kLong + cwd + L"\\" + relative(248)},
        {relative(1000), kLong + cwd + L"\\" + relative(1000)},
        {L"\\" + x300, kLong + drive + L"\\" + x300},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(LongPathForm(c.path.c_str())), c.expected) << Utf8(c.path);
    SetCurrentDirectoryW(before);
}

class LongPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_base = m_folder.Path(L"t");
        ASSERT_TRUE(CreateDirectoryW(m_base.c_str(), nullptr));
    }

    // A file of exactly `length` characters of path with the given content.
    std::wstring MakeFile(size_t length, wchar_t fill, const std::string& content)
    {
        const std::wstring path = PathOfLength(m_base, length, fill);
        MakeFolders(path.substr(0, path.rfind(L'\\')), m_base);
        WriteFile(path, content);
        return path;
    }

    ScratchFolder m_folder;
    std::wstring m_base;
};

// The hooks are what stands in for Windows here: without them, Wine takes every path.
TEST_F(LongPathTest, HooksRefuseWhatWindowsRefuses)
{
    const std::wstring file = MakeFile(600, L'h', "abc");  // its folder is past the limit too
    long_path_hooks::TakeCalls();

    EXPECT_EQ(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    WIN32_FIND_DATAW found;
    const std::wstring folder = file.substr(0, file.rfind(L'\\'));
    EXPECT_EQ(FindFirstFileW((folder + L"\\*.*").c_str(), &found), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    // The long form goes through.
    EXPECT_NE(GetFileAttributesW((kLong + file).c_str()), INVALID_FILE_ATTRIBUTES);
    HANDLE find = FindFirstFileW((kLong + folder + L"\\*.*").c_str(), &found);
    EXPECT_NE(find, INVALID_HANDLE_VALUE);
    FindClose(find);

    // A short name whose full path is past the limit is refused alike.
    WCHAR before[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, before);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
    EXPECT_EQ(GetFileAttributesW(file.substr(file.rfind(L'\\') + 1).c_str()), INVALID_FILE_ATTRIBUTES);
    SetCurrentDirectoryW(before);

    std::vector<bool> refused;
    for (const Call& c : long_path_hooks::TakeCalls())
        refused.push_back(c.refused);
    EXPECT_EQ(refused, (std::vector<bool>{true, true, true, false, false, true}));
}

// Md5File by itself: the result names the path as given, the open gets the long form.
TEST_F(LongPathTest, DigesterOpensLongPathsInTheLongForm)
{
    const struct {
        size_t length;
        const Content& content;
    } cases[] = {{m_base.size() + 20, kContents[0]}, {259, kContents[1]}, {300, kContents[2]},
                 {600, kContents[3]}, {1000, kContents[4]}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::wstring path = MakeFile(c.length, static_cast<wchar_t>(L'a' + c.length % 26), c.content.text);
        ASSERT_EQ(path.size(), c.length);
        long_path_hooks::TakeCalls();

        md5file_cases::RecordingSinks sinks;
        Md5StopFlag stop{0};
        EXPECT_EQ(Md5File(&sinks, path.c_str(), &sinks, &stop), 1);
        EXPECT_EQ(sinks.resultPath, path);
        EXPECT_EQ(sinks.events.size() >= 2 ? sinks.events[sinks.events.size() - 2] : "",
                  "Result " + Utf8(c.content.md5));

        const std::vector<Call> calls = long_path_hooks::TakeCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_FALSE(calls[0].refused);
        EXPECT_EQ(calls[0].path, c.length < 248 ? path : kLong + path);
    }
}

// The window's worker, without a window: the results and what the path line is given
// are logged. Everything between the queue and the digester is the program's own code.
class WorkerProbe : public CQuilletDlg {
public:
    // The worker is stopped while this object, whose OnResult it calls, is whole.
    ~WorkerProbe() override { StopWorker(); }

    void Run(const std::vector<CString>& paths)
    {
        StartWorker();
        ASSERT_NE(m_pWorker, nullptr);
        QueuePaths(paths);
    }
    void Stop() { StopWorker(); }

    std::map<std::wstring, std::wstring> Results()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_results;
    }

protected:
    void OnResult(LPCWSTR path, LPCWSTR md5Text) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_results[path] = md5Text;
    }

private:
    std::mutex m_lock;
    std::map<std::wstring, std::wstring> m_results;
};

using SetDlgItemTextWFn = BOOL(WINAPI*)(HWND, int, LPCWSTR);
SetDlgItemTextWFn g_setDlgItemTextW;
std::mutex g_pathLineLock;
std::vector<std::wstring> g_pathLine;  // every text the path line was given

BOOL WINAPI HookSetDlgItemTextW(HWND dialog, int id, LPCWSTR text)
{
    if (id == IDC_EDIT_PATH && text != nullptr) {
        std::lock_guard<std::mutex> lock(g_pathLineLock);
        g_pathLine.push_back(text);
    }
    return g_setDlgItemTextW(dialog, id, text);
}

TEST_F(LongPathTest, WorkerHashesFilesAndFoldersOfAnyLength)
{
    g_setDlgItemTextW = reinterpret_cast<SetDlgItemTextWFn>(
        ReplaceImport("user32.dll", "SetDlgItemTextW", reinterpret_cast<void*>(&HookSetDlgItemTextW)));
    ASSERT_NE(g_setDlgItemTextW, nullptr);

    std::map<std::wstring, std::wstring> expected;
    std::vector<CString> queued;
    auto file = [&](size_t length, wchar_t fill, int content) {
        const std::wstring path = MakeFile(length, fill, kContents[content].text);
        expected[path] = kContents[content].md5;
        queued.push_back(path.c_str());
    };
    file(300, L'a', 0);
    file(600, L'b', 1);
    file(1000, L'c', 2);
    // Folders of 257 (its search pattern past the limit, the folder itself not) and 300
    // characters, and a short folder whose entry's path is past the limit by its name.
    // Sub-folders give nothing.
    struct Folder {
        std::wstring path;
        std::vector<std::wstring> files;
    };
    std::vector<Folder> folders;
    for (size_t length : {257, 300}) {
        Folder f{PathOfLength(m_base, length, static_cast<wchar_t>(L'd' + length % 5)), {}};
        MakeFolders(f.path, m_base);
        MakeFolders(f.path + L"\\sub", m_base);
        WriteFile(f.path + L"\\sub\\inner.txt", "not hashed");
        for (int i : {0, 3}) {
            const std::wstring path = f.path + L"\\" + std::to_wstring(i) + L".txt";
            WriteFile(path, kContents[i].text);
            expected[path] = kContents[i].md5;
            f.files.push_back(path);
        }
        folders.push_back(f);
        queued.push_back(f.path.c_str());
    }
    const std::wstring shortFolder = m_base + L"\\s";
    MakeFolders(shortFolder, m_base);
    const std::wstring longName = shortFolder + L"\\" + std::wstring(240, L'n');
    WriteFile(longName, kContents[4].text);
    expected[longName] = kContents[4].md5;
    queued.push_back(shortFolder.c_str());
    // The last one: the worker takes the paths in order, so its line ends the run.
    const std::wstring shortFile = m_base + L"\\short.txt";
    WriteFile(shortFile, kContents[1].text);
    expected[shortFile] = kContents[1].md5;
    queued.push_back(shortFile.c_str());
    long_path_hooks::TakeCalls();
    g_pathLine.clear();

    WorkerProbe probe;
    probe.Run(queued);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (probe.Results().count(shortFile) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (probe.Results().count(shortFile) == 0) {
        // The window's stop ends the process with status 0 when its worker does not
        // end in time, which would pass for a success.
        std::fprintf(stderr, "the worker did not reach the last path within a minute\n");
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 1);
    }
    probe.Stop();

    // Every file its line, under the path as given, with the right digest; the path line
    // showed each as given, and nothing else.
    EXPECT_EQ(probe.Results(), expected);
    std::vector<std::wstring> shown = g_pathLine;
    std::sort(shown.begin(), shown.end());
    std::vector<std::wstring> paths;
    for (const auto& [path, md5] : expected)
        paths.push_back(path);
    EXPECT_EQ(shown, paths);

    // The system was asked in the long form wherever the path needed it, and in the
    // path's own form where it did not; it refused nothing.
    const std::vector<Call> calls = long_path_hooks::TakeCalls();
    for (const Call& c : calls)
        EXPECT_FALSE(c.refused) << c.function << " " << Utf8(c.path);
    const auto attributes = PathsOf(calls, "GetFileAttributesW");
    const auto opens = PathsOf(calls, "CreateFileW");
    const auto searches = PathsOf(calls, "FindFirstFileW");
    for (const auto& [path, md5] : expected)
        EXPECT_TRUE(Contains(opens, path.size() < 248 ? path : kLong + path)) << Utf8(path);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(Contains(attributes, kLong + std::wstring(queued[i]))) << i;
    for (const Folder& f : folders) {
        EXPECT_TRUE(Contains(attributes, kLong + f.path)) << Utf8(f.path);
        EXPECT_TRUE(Contains(searches, kLong + f.path + L"\\*.*")) << Utf8(f.path);
    }
    EXPECT_TRUE(Contains(attributes, shortFolder));
    EXPECT_TRUE(Contains(searches, shortFolder + L"\\*.*"));
    EXPECT_TRUE(Contains(attributes, shortFile));
    EXPECT_TRUE(Contains(opens, shortFile));
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!long_path_hooks::Install()) {
        std::fprintf(stderr, "the long-path hooks could not be installed\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
