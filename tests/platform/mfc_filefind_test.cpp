/*
 * Runs CFileFind over a real folder tree in /tmp and checks what it reports against the file
 * system itself. The fixture builds the tree before each test and removes it afterwards. Search
 * drives a finder through a whole search and returns one Found per entry, which the tests compare
 * with Listing, a plain readdir pass, or with fixed sets of names. Failed searches, relative
 * folders and the state before the first step use a finder directly, because there the error code,
 * the root or the order of calls is what counts.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/base/encoding.h"
#include "platform/kernel/handle.h"
#include "platform/mfc/filefind.h"

namespace {

// Holds copies of what the finder says about one entry, since its getters answer for the current
// entry and change with the next step.
struct Found {
    std::u16string name;
    std::u16string path;
    bool dots;
    bool folder;
    bool hidden;
};

// The loop the hash worker runs: FindNextFile first, the last entry arrives with FALSE.
std::vector<Found> Search(const std::u16string& pattern, BOOL* started = nullptr)
{
    std::vector<Found> found;
    CFileFind finder;
    BOOL ok = finder.FindFile(pattern.c_str());
    if (started)
        *started = ok;
    // A search that cannot start gives the same empty list whatever the cause; started lets a
    // caller check that it was FindFile that failed.
    if (!ok)
        return found;
    for (;;) {
        BOOL more = finder.FindNextFile();
        // The entry is stored before more is tested. With a single match the first step already
        // returns FALSE, and testing first would lose that entry.
        found.push_back({finder.GetFileName().Str(), finder.GetFilePath().Str(), finder.IsDots() != FALSE,
                         finder.MatchesMask(FILE_ATTRIBUTE_DIRECTORY) != FALSE,
                         finder.MatchesMask(FILE_ATTRIBUTE_HIDDEN) != FALSE});
        if (!more)
            break;
    }
    EXPECT_FALSE(finder.FindNextFile()) << "past the end";
    finder.Close();
    return found;
}

// What the file system lists, in its order.
std::vector<std::u16string> Listing(const std::string& folder)
{
    // readdir also returns "." and "..", so these names can be compared with an unfiltered search.
    // They go through the same conversion as the fixture's expected names.
    std::vector<std::u16string> names;
    DIR* dir = opendir(folder.c_str());
    while (dirent* d = readdir(dir))
        names.push_back(Utf16FromNative(d->d_name));
    closedir(dir);
    return names;
}

class FileFindTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the unique name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char templ[] = "/tmp/quillet-find-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        m_root = templ;
        m_folder = m_root + "/folder";
        ASSERT_EQ(mkdir(m_folder.c_str(), 0755), 0);
        // The names cover one extension, none, a leading dot, bytes that are not valid UTF-8, two
        // dots and non-ASCII text.
        for (const char* name : {"a.txt", "noext", ".hidden", "\xff\xfe.bin", "two.dots.here", "中文.md"})
            std::ofstream(m_folder + "/" + name) << name;
        ASSERT_EQ(mkdir((m_folder + "/sub").c_str(), 0755), 0);
        // A file one level down would show up in the listing if a search went into subfolders.
        std::ofstream(m_folder + "/sub/inside.txt") << "inside";
        // Link targets are relative to the folder holding the link, so both resolve inside
        // m_folder wherever the root was created.
        ASSERT_EQ(symlink("sub", (m_folder + "/link-to-sub").c_str()), 0);
        ASSERT_EQ(symlink("a.txt", (m_folder + "/link-to-file").c_str()), 0);
        ASSERT_EQ(mkdir((m_root + "/empty").c_str(), 0755), 0);
        // getcwd allocates the buffer itself here; TearDown goes back to this folder and frees it.
        m_oldCwd = getcwd(nullptr, 0);
    }
    void TearDown() override
    {
        // The current folder belongs to the whole process, and a test may have left it inside the
        // tree about to be removed.
        EXPECT_EQ(chdir(m_oldCwd), 0);
        free(m_oldCwd);
        // Permissions come back first, because one test leaves m_folder with mode 0 and an
        // ordinary user's rm could not list it.
        std::system(("chmod -R u+rwx '" + m_root + "'; rm -rf '" + m_root + "'").c_str());
    }

    std::u16string W(const std::string& s) const { return Utf16FromNative(s); }

    std::string m_root, m_folder;
    char* m_oldCwd = nullptr;
};

TEST_F(FileFindTest, ListsEveryEntryInTheFileSystemsOrder)
{
    std::vector<Found> found = Search(W(m_folder) + u"/*.*");
    std::vector<std::u16string> names;
    for (const auto& f : found)
        names.push_back(f.name);
    // Comparing vectors checks order, omissions and duplicates at once; the sets below only sort
    // names by kind.
    EXPECT_EQ(names, Listing(m_folder));

    std::set<std::u16string> files, folders, dots, hidden;
    for (const auto& f : found) {
        EXPECT_EQ(f.path, W(m_folder) + u"/" + f.name);
        // Dots are tested first because "." and ".." are folders too and would otherwise land in
        // that set.
        if (f.dots)
            dots.insert(f.name);
        else if (f.folder)
            folders.insert(f.name);
        else
            files.insert(f.name);
        if (f.hidden)
            hidden.insert(f.name);
    }
    EXPECT_EQ(dots, (std::set<std::u16string>{u".", u".."}));
    // A link to a folder counts as a folder, so the attribute describes the link's target and not
    // the link.
    EXPECT_EQ(folders, (std::set<std::u16string>{u"sub", u"link-to-sub"}));
    EXPECT_EQ(files, (std::set<std::u16string>{u"a.txt", u"noext", u".hidden", W("\xff\xfe.bin"), u"two.dots.here",
                                               u"中文.md", u"link-to-file"}));
    // A leading dot makes a name hidden, except for "." and "..", which must stay out of this set.
    EXPECT_EQ(hidden, (std::set<std::u16string>{u".hidden"}));
}

TEST_F(FileFindTest, FullPathsNameTheFilesEvenWithUndecodableBytes)
{
    for (const auto& f : Search(W(m_folder) + u"/*.*")) {
        if (f.dots || f.folder)
            continue;
        struct stat st;
        // stat succeeds only if the path turns back into the exact bytes on disk, including the
        // \xff\xfe name.
        EXPECT_EQ(stat(NativeFromUtf16(f.path).c_str(), &st), 0) << NativeFromUtf16(f.path);
    }
}

TEST_F(FileFindTest, EmptyFolderHasOnlyItsDots)
{
    BOOL started = FALSE;
    // An empty folder is a successful search with two entries, unlike a mask that matches nothing,
    // which fails in FindFile.
    std::vector<Found> found = Search(W(m_root) + u"/empty/*.*", &started);
    EXPECT_TRUE(started);
    ASSERT_EQ(found.size(), 2u);
    for (const auto& f : found)
        EXPECT_TRUE(f.dots && f.folder);
}

TEST_F(FileFindTest, FoldersThatCannotBeSearchedYieldNothing)
{
    std::ofstream(m_root + "/plain") << "x";
    const struct {
        std::string folder;
        DWORD error;
    } cases[] = {
        {m_root + "/missing", ERROR_FILE_NOT_FOUND},
        {m_root + "/plain", ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        CFileFind finder;
        EXPECT_FALSE(finder.FindFile((W(c.folder) + u"/*.*").c_str())) << c.folder;
        // The error is read before the finder is used again, since a later call could replace it.
        EXPECT_EQ(GetLastError(), c.error) << c.folder;
        EXPECT_FALSE(finder.FindNextFile());
        EXPECT_FALSE(finder.IsDots());
        EXPECT_TRUE(finder.GetFilePath().IsEmpty());
    }
}

TEST_F(FileFindTest, UnreadableFolderYieldsNothing)
{
    // mkdtemp creates the root with mode 0700. Without this an unprivileged user would be stopped
    // at the root and never reach m_folder, the folder under test.
    ASSERT_EQ(chmod(m_root.c_str(), 0755), 0);
    ASSERT_EQ(chmod(m_folder.c_str(), 0), 0);
    std::u16string pattern = W(m_folder) + u"/*.*";
    // The result is a small number so that the child process can hand it back as its exit status.
    auto search = [&] {
        CFileFind finder;
        BOOL found = finder.FindFile(pattern.c_str());
        return found ? 1 : GetLastError() == ERROR_ACCESS_DENIED ? 0 : 2;
    };
    if (geteuid() != 0) {
        EXPECT_EQ(search(), 0);
        return;
    }
    // Root reads any folder: search as an ordinary user, in a child process.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The group is dropped before the user, because a process that has given up root may no longer
    // change its group. _exit keeps the child from running the test program's exit handlers.
    if (child == 0)
        _exit(setgid(65534) == 0 && setuid(65534) == 0 ? search() : 3);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: found entries, 2: another error, 3: no unprivileged user";
}

// A relative folder comes out absolute, against the current folder, symbolic links
// in it kept as written; doubled separators and "." parts go.
TEST_F(FileFindTest, RelativeFoldersGiveAbsolutePaths)
{
    ASSERT_EQ(chdir(m_root.c_str()), 0);
    ASSERT_EQ(symlink("folder", "alias"), 0);
    // getcwd returns the path with links resolved, which differs from m_root where /tmp is itself
    // a link, so expectations are built on this value.
    char* cwd = getcwd(nullptr, 0);
    std::u16string here = W(cwd);
    free(cwd);
    // The ".." case stays as written: cutting "sub/.." as text would name a different folder if
    // sub were a link.
    const struct {
        std::u16string pattern;
        std::u16string root;
    } cases[] = {
        {u"folder/*.*", here + u"/folder"},
        {u"folder//*.*", here + u"/folder"},   // the folder given with a trailing separator
        {u"./folder/./*.*", here + u"/folder"},
        {u"alias/*.*", here + u"/alias"},
        {u"folder/sub/../*.*", here + u"/folder/sub/.."},
    };
    for (const auto& c : cases) {
        CFileFind finder;
        ASSERT_TRUE(finder.FindFile(c.pattern.c_str())) << NativeFromUtf16(c.pattern);
        EXPECT_EQ(finder.GetRoot().Str(), c.root);
        finder.FindNextFile();
        EXPECT_EQ(finder.GetFilePath().Str(), c.root + u"/" + finder.GetFileName().Str());
    }

    ASSERT_EQ(chdir("folder"), 0);
    CFileFind finder;
    // A pattern without a folder part searches the current folder. It has one match, so the first
    // step returns FALSE and still fills in the entry.
    ASSERT_TRUE(finder.FindFile(u"noext"));
    EXPECT_FALSE(finder.FindNextFile());
    EXPECT_EQ(finder.GetFilePath().Str(), here + u"/folder/noext");
    ASSERT_TRUE(finder.FindFile(nullptr));  // "*.*" here
    EXPECT_EQ(finder.GetRoot().Str(), here + u"/folder");
}

TEST_F(FileFindTest, WildcardsSelectNames)
{
    // "*.*" takes names without a dot as well, as the first test shows with noext, but "*.*.*"
    // really asks for two dots and so leaves out a.txt.
    const struct {
        std::u16string mask;
        std::set<std::u16string> names;
    } cases[] = {
        {u"*.txt", {u"a.txt"}},
        {u"?oext", {u"noext"}},
        {u"*.*.*", {u"..", u"two.dots.here"}},  // ".." has its two dots
        {u"*ext", {u"noext"}},
        {u"a.txt", {u"a.txt"}},
        {u"*", {u".", u"..", u"a.txt", u"noext", u".hidden", W("\xff\xfe.bin"), u"two.dots.here", u"中文.md", u"sub",
                u"link-to-sub", u"link-to-file"}},
    };
    for (const auto& c : cases) {
        std::set<std::u16string> names;
        for (const auto& f : Search(W(m_folder) + u"/" + c.mask))
            names.insert(f.name);
        EXPECT_EQ(names, c.names) << NativeFromUtf16(c.mask);
    }
    // Starting at TRUE proves that the FALSE below was written by the call.
    BOOL started = TRUE;
    EXPECT_TRUE(Search(W(m_folder) + u"/nothing*", &started).empty());
    EXPECT_FALSE(started);
}

TEST_F(FileFindTest, NothingToSeeBeforeTheFirstStep)
{
    CFileFind finder;
    ASSERT_TRUE(finder.FindFile((W(m_folder) + u"/a.txt").c_str()));
    // FindFile has already found a match here, but the getters stay empty until FindNextFile makes
    // it the current entry.
    EXPECT_TRUE(finder.GetFileName().IsEmpty());
    EXPECT_FALSE(finder.MatchesMask(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_FALSE(finder.FindNextFile());
    EXPECT_EQ(finder.GetFileName().Str(), u"a.txt");
    EXPECT_FALSE(finder.IsDirectory());
}

TEST_F(FileFindTest, LongPathsHaveNoLengthLimit)
{
    std::string deep = m_root;
    for (int i = 0; i < 4; ++i) {
        // Each level adds 101 characters, so four levels add 404 to the root, well past the 260 of
        // MAX_PATH, while each single name stays short enough for the file system.
        deep += "/" + std::string(100, char('a' + i));
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
    }
    std::ofstream(deep + "/file") << "x";
    ASSERT_GT(deep.size(), 400u);
    std::set<std::u16string> paths;
    for (const auto& f : Search(W(deep) + u"/*.*"))
        if (!f.dots)
            paths.insert(f.path);
    EXPECT_EQ(paths, (std::set<std::u16string>{W(deep + "/file")}));
}

}  // namespace
