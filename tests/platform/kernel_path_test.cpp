/*
 * Checks how a path is split into its last name and how names on disk map to Windows file
 * attributes. The name tests compare text and pointers only and touch no disk. The attribute tests
 * build a small tree of folders, files and symbolic links, then query it by absolute path and,
 * after changing the current folder, by relative path.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/base/encoding.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/find.h"
#include "platform/kernel/path.h"

namespace {

struct NameCase {
    std::u16string path;
    std::u16string name;
};

TEST(PathFindFileNameTest, TakesTheTextAfterTheLastSeparator)
{
    // A separator counts only when something other than a separator follows it. In "/a/b//" the
    // last such one is at index 2, so the name starts at index 3 and is "b//". In "/" there is
    // none, and the whole path comes back.
    const NameCase cases[] = {
        {u"/home/user/file.txt", u"file.txt"},
        {u"relative/dir/noext", u"noext"},
        {u"file.txt", u"file.txt"},
        {u"", u""},
        {u"dir/", u"dir/"},            // a trailing separator stays with its name
        {u"/a/b//", u"b//"},
        {u"/", u"/"},
        {u"a//b", u"b"},
        {u"/top", u"top"},
        {u"./x", u"x"},
        {u"a\\b", u"a\\b"},            // a backslash is a character of a Linux name
        {u"/d/\xDCFF\xDCFE.bin", u"\xDCFF\xDCFE.bin"},
        {u"/d/文件.txt", u"文件.txt"},
    };
    for (const auto& c : cases) {
        LPCWSTR name = PathFindFileNameW(c.path.c_str());
        // The result points into the caller's string. Stopping here also keeps a null result from
        // being read as text below.
        ASSERT_GE(name, c.path.c_str());
        EXPECT_EQ(std::u16string(name), c.name) << NativeFromUtf16(c.path);
    }
    // The cast selects the overload for constant strings; a bare nullptr would fit the writable
    // one equally well.
    EXPECT_EQ(PathFindFileNameW(static_cast<LPCWSTR>(nullptr)), nullptr);

    WCHAR buffer[] = u"dir/name";
    LPWSTR writable = PathFindFileNameW(buffer);
    // The separator is at index 3, so the name starts at index 4 of the same buffer.
    EXPECT_EQ(writable, buffer + 4);
}

class FileAttributesTest : public testing::Test {
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/quillet-path-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        m_root = templ;
        ASSERT_EQ(mkdir((m_root + "/dir").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((m_root + "/\xff\xfe-dir").c_str(), 0755), 0);
        std::ofstream(m_root + "/file") << "x";
        std::ofstream(m_root + "/.hidden") << "x";
        // Link targets are relative to the folder holding the link, so they resolve whatever the
        // current folder is. The target "nowhere" is never created.
        ASSERT_EQ(symlink("dir", (m_root + "/link-to-dir").c_str()), 0);
        ASSERT_EQ(symlink("file", (m_root + "/link-to-file").c_str()), 0);
        ASSERT_EQ(symlink("nowhere", (m_root + "/dangling").c_str()), 0);
    }
    void TearDown() override { std::system(("rm -rf '" + m_root + "'").c_str()); }

    std::u16string Path(const std::string& rel) const { return Utf16FromNative(m_root + rel); }

    std::string m_root;
};

// The attributes the worker tells folders by, with symbolic links followed.
TEST_F(FileAttributesTest, TellFoldersFromEverythingElse)
{
    constexpr DWORD kFolder = FILE_ATTRIBUTE_DIRECTORY;
    constexpr DWORD kFile = FILE_ATTRIBUTE_NORMAL;
    constexpr DWORD kNone = INVALID_FILE_ATTRIBUTES;
    // A trailing separator demands a folder, so "/file/" has no attributes although "/file" does.
    // A leading dot gives the hidden attribute alone, without the normal one, but "." and ".."
    // still count as plain folders. The empty entry is the root of the tree itself.
    const struct {
        const char* rel;
        DWORD attributes;
    } cases[] = {
        {"/dir", kFolder},    {"/dir/", kFolder},  {"/\xff\xfe-dir", kFolder}, {"/link-to-dir", kFolder},
        {"", kFolder},        {"/file", kFile},    {"/file/", kNone},          {"/link-to-file", kFile},
        {"/dangling", kNone}, {"/missing", kNone}, {"/missing/", kNone},
        {"/.hidden", FILE_ATTRIBUTE_HIDDEN},        {"/dir/.", kFolder},          {"/dir/..", kFolder},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetFileAttributesW(Path(c.rel).c_str()), c.attributes) << c.rel;
    EXPECT_EQ(GetFileAttributesW(u""), kNone);
    EXPECT_EQ(GetFileAttributesW(nullptr), kNone);
    // Cleared first, so that the code checked below must come from this call and not from the
    // failures above.
    SetLastError(0);
    GetFileAttributesW(Path("/missing").c_str());
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileAttributesTest, RelativePathsAreTakenAgainstTheCurrentFolder)
{
    // Given a null buffer, getcwd allocates one, which is freed at the end.
    char* old = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(m_root.c_str()), 0);
    EXPECT_EQ(GetFileAttributesW(u"dir"), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW(u"."), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW(u"file"), FILE_ATTRIBUTE_NORMAL);
    // The current folder belongs to the whole process, so it is restored before TearDown removes
    // the tree and other tests run.
    ASSERT_EQ(chdir(old), 0);
    free(old);
}

}  // namespace
