// The hash worker of the real main window: folders, what the result box and the bar
// show, drops while hashing, closing at any moment, and awkward file names.
#include <unistd.h>

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "platform/base/encoding.h"
#include "tests/pipeline/quillet_dlg_probe.h"

namespace {

// Text with no CR LF, the empty text included, gives a single element, so an empty box yields one
// empty line rather than none. "a\r\nb" gives "a" and "b".
std::vector<std::u16string> Lines(const std::u16string& text)
{
    std::vector<std::u16string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(u"\r\n", start);
        lines.push_back(text.substr(start, end == std::u16string::npos ? end : end - start));
        if (end == std::u16string::npos)
            return lines;
        start = end + 2;
    }
}

// Paths are hashed in the order of m_initialPaths and each new line goes on top, so three.dat, the
// last one queued, opens the box.
TEST(MainWindowWorker, ResultBoxHoldsNewestFirstJoinedByCrLf)
{
    TempTree tree;
    auto one = tree.File("one", "1");
    auto two = tree.File("two.txt", "22");
    auto three = tree.File("sub/three.dat", "");
    ProbeDlg dlg;
    dlg.m_initialPaths = {Wide(one), Wide(two), Wide(three)};
    std::u16string hint;
    // Has to be read here, while the probe still holds the queue lock: once the worker takes a
    // path, the line shows that path instead of the hint.
    dlg.m_afterInit = [&](ProbeDlg& d) { hint = d.PathText(); };
    std::u16string box;
    RunWindow(dlg, [&] { return dlg.ResultsShown(3, &box); });

    EXPECT_EQ(hint, u"拖动文件或目录到窗口来计算MD5");
    const std::u16string l1 = ReferenceMd5("1") + u"\tone";
    const std::u16string l2 = ReferenceMd5("22") + u"\ttwo.txt";
    // The MD5 of no bytes, written out as a constant, so the empty file is checked without relying
    // on ReferenceMd5.
    const std::u16string l3 = u"D41D8CD98F00B204E9800998ECF8427E\tthree.dat";
    auto results = dlg.m_log->Snapshot();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(box, l3 + u"\r\n" + l2 + u"\r\n" + l1);
}

TEST(MainWindowWorker, BarRunsFromZeroToAThousandAndRestsAtZero)
{
    TempTree tree;
    // 24 MiB, large enough for the 2 ms step timer to catch the bar between its ends while the
    // file is hashed.
    auto big = tree.SparseFile("big.bin", 24LL << 20);
    auto small = tree.File("small.txt", "small");
    ProbeDlg dlg;
    dlg.m_initialPaths = {Wide(big), Wide(small)};
    std::set<int> seen;
    PBRANGE range{};
    // A position the bar cannot have, so a run that ends by the deadline fails the check for 0
    // below.
    int finalPos = -1;
    RunWindow(dlg, [&] {
        // Sampled on every step before the early return, because the positions in between exist
        // only while the big file is hashed.
        seen.insert(dlg.BarPos());
        // Two results alone do not mean the bar is at rest. The path line empties after the last
        // file, so the final position is read only then.
        if (dlg.m_log->Count() < 2 || !dlg.PathText().empty())
            return false;
        range = dlg.BarRange();
        finalPos = dlg.BarPos();
        return true;
    });
    EXPECT_EQ(range.iLow, 0);
    EXPECT_EQ(range.iHigh, 1000);
    EXPECT_EQ(finalPos, 0) << "after the last file the bar reads 0";
    for (int pos : seen)
        EXPECT_TRUE(pos >= 0 && pos <= 1000) << pos;
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int p) { return p > 0 && p < 1000; }))
        << "a 24 MiB file shows positions in between";
}

TEST(MainWindowWorker, FolderGivesOneLinePerFileDirectlyInside)
{
    TempTree tree;
    // Only the three files directly in dir count: sub/inner.txt lies one level deeper and emptysub
    // is a folder, so neither may give a line.
    auto dir = tree.Folder("dir");
    tree.File("dir/a.txt", "a");
    tree.File("dir/.hidden", "hidden");
    tree.File("dir/noext", "no extension");
    tree.File("dir/sub/inner.txt", "inner");
    tree.Folder("dir/emptysub");
    // Queued after the folder, so its result at the back of the log proves the folder is finished,
    // however many lines the folder gave.
    auto sentinel = tree.File("sentinel", "last");

    ProbeDlg dlg;
    dlg.m_initialPaths = {Wide(dir), Wide(sentinel)};
    std::u16string box;
    RunWindow(dlg, [&] {
        auto r = dlg.m_log->Snapshot();
        return !r.empty() && r.back().path == Wide(sentinel) && dlg.ResultsShown(r.size(), &box);
    });

    auto results = dlg.m_log->Snapshot();
    ASSERT_EQ(results.size(), 4u);
    // Sets, because the order in which a folder lists its entries is not fixed. Only the
    // sentinel's place, index 3, is certain. A file hashed twice would still show, as the set
    // would then be too small.
    std::set<std::u16string> paths, lines;
    for (size_t i = 0; i < 3; ++i)
        paths.insert(results[i].path);
    EXPECT_EQ(paths, (std::set<std::u16string>{Wide(dir / "a.txt"), Wide(dir / ".hidden"), Wide(dir / "noext")}));
    for (const auto& line : Lines(box))
        lines.insert(line);
    EXPECT_EQ(lines, (std::set<std::u16string>{ReferenceMd5("a") + u"\ta.txt", ReferenceMd5("hidden") + u"\t.hidden",
                                                ReferenceMd5("no extension") + u"\tnoext",
                                                ReferenceMd5("last") + u"\tsentinel"}));
}

// Folder entries go to the digester with the folder made absolute; a file named on
// its own goes as it was given.
TEST(MainWindowWorker, RelativeFolderGivesAbsolutePathsAndBareNames)
{
    TempTree tree;
    tree.File("rel/x.txt", "x");
    tree.File("loose.txt", "loose");
    std::filesystem::path before = std::filesystem::current_path();
    // The working directory belongs to the whole process, and the worker resolves "rel" and
    // "loose.txt" against it, so it must stay until RunWindow returns.
    std::filesystem::current_path(tree.Root());

    ProbeDlg dlg;
    dlg.m_initialPaths = {u"rel", u"loose.txt"};
    std::u16string box;
    RunWindow(dlg, [&] { return dlg.ResultsShown(2, &box); });
    // Put back before the assertions, since a failing ASSERT_EQ leaves the test at once, and
    // before the tree removes the folder.
    std::filesystem::current_path(before);

    auto results = dlg.m_log->Snapshot();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].path, Wide(tree.Root() / "rel" / "x.txt"));
    EXPECT_EQ(results[1].path, u"loose.txt");
    EXPECT_EQ(box, ReferenceMd5("loose") + u"\tloose.txt\r\n" + ReferenceMd5("x") + u"\tx.txt");
}

TEST(MainWindowWorker, EmptyFolderAndMissingPathGiveNothing)
{
    TempTree tree;
    auto empty = tree.Folder("empty");
    auto missing = tree.Root() / "missing";
    ProbeDlg dlg;
    dlg.m_initialPaths = {Wide(empty), Wide(missing)};
    int highest = 0;
    // A text the box never holds, so a box that was not read cannot pass for an empty one.
    std::u16string box = u"<not read>";
    RunWindow(dlg, [&] {
        highest = std::max(highest, dlg.BarPos());
        // The missing path is the last one: the line empties once it has been tried.
        if (dlg.QueuedCount() != 0 || !dlg.PathText().empty())
            return false;
        box = dlg.ResultText();
        return true;
    });
    EXPECT_EQ(dlg.m_log->Count(), 0u);
    EXPECT_EQ(box, u"");
    EXPECT_EQ(highest, 0);
}

// A drop made while a folder is hashed waits for the whole folder.
TEST(MainWindowWorker, DropWhileHashingWaitsItsTurn)
{
    TempTree tree;
    auto dir = tree.Folder("big");
    for (const char* name : {"p", "q", "r"})
        tree.SparseFile(std::string("big/") + name, 16LL << 20);
    auto later = tree.File("later.txt", "later");

    ProbeDlg dlg;
    dlg.m_initialPaths = {Wide(dir)};
    bool droppedMidFolder = false;
    bool dropped = false;
    RunWindow(dlg, [&] {
        // rfind with position 0 is a prefix test: the path line starts with the folder's path
        // while one of its files is being hashed.
        if (!dropped && dlg.PathText().rfind(Wide(dir), 0) == 0) {
            // With no result logged yet, the first of the three files is still in progress, so the
            // drop truly falls inside the folder.
            droppedMidFolder = dlg.m_log->Count() == 0;
            dlg.Drop({Wide(later)});
            dropped = true;
        }
        return dlg.m_log->Count() == 4;
    });
    EXPECT_TRUE(droppedMidFolder);
    auto results = dlg.m_log->Snapshot();
    ASSERT_EQ(results.size(), 4u);
    // p, q and r may come in any order, but all three are 16 MiB of zeros, so one digest fits
    // whichever comes first.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(results[i].path.rfind(Wide(dir), 0), 0u) << "result " << i;
        EXPECT_EQ(results[i].md5, ReferenceMd5OfZeros(16LL << 20)) << "the drop did not disturb the folder";
    }
    EXPECT_EQ(results[3].path, Wide(later));
}

// Closing: the window ends at once, nothing crashes, and nothing queued is hashed
// afterwards. The stop also ends a file in progress, so a large file that was being
// hashed gives no line either.
enum class CloseMoment { WorkerWaiting, AfterFirstResult, MidLargeFile };

class MainWindowClose : public testing::TestWithParam<CloseMoment> {};

TEST_P(MainWindowClose, EndsWithoutHashingWhatIsQueued)
{
    TempTree tree;
    auto first = tree.File("first.txt", "first");
    // 1 GiB keeps the worker busy well past the moment of closing, so the files queued behind it
    // are still waiting then.
    auto large = tree.SparseFile("large.bin", 1LL << 30);
    auto queued1 = tree.File("queued1.txt", "q1");
    auto queued2 = tree.File("queued2.txt", "q2");

    // Shared with the dialog but outliving it, so a result handed over while the destructor stops
    // the worker is still counted below.
    auto log = std::make_shared<ResultLog>();
    size_t resultsAtClose = 0;
    {
        ProbeDlg dlg(log);
        CloseMoment moment = GetParam();
        // WorkerWaiting matches neither branch and leaves the queue empty.
        if (moment == CloseMoment::AfterFirstResult)
            dlg.m_initialPaths = {Wide(first), Wide(large), Wide(queued1), Wide(queued2)};
        else if (moment == CloseMoment::MidLargeFile)
            dlg.m_initialPaths = {Wide(large), Wide(queued1), Wide(queued2)};
        RunWindow(dlg, [&] {
            switch (moment) {
            case CloseMoment::WorkerWaiting:
                return dlg.BarRange().iHigh == 1000;  // the worker has started and waits
            case CloseMoment::AfterFirstResult:
                return log->Count() == 1;
            case CloseMoment::MidLargeFile:
                return dlg.BarPos() > 0 && dlg.BarPos() < 1000;
            }
            return true;
        });
        // The window is closed here but the worker may still be running. The count is compared
        // again after the destructor, so a result logged in between fails the test.
        resultsAtClose = log->Count();
    }  // the destructor stops the worker
    auto results = log->Snapshot();
    EXPECT_EQ(results.size(), resultsAtClose);
    // When first.txt was not queued, any entry at all fails here, so the log has to be empty in
    // those two cases.
    for (const auto& r : results)
        EXPECT_EQ(r.path, Wide(first));
}

INSTANTIATE_TEST_SUITE_P(Moments, MainWindowClose,
                         testing::Values(CloseMoment::WorkerWaiting, CloseMoment::AfterFirstResult,
                                         CloseMoment::MidLargeFile));

// Each name is hashed once with the right digest; a CR or LF in a name shows as its
// control picture so that every result stays one line of the box.
TEST(MainWindowWorker, AwkwardNamesAreHashedOnceAndShownOnOneLine)
{
    struct Name {
        std::string bytes;
        std::u16string shown;
    };
    // The byte FF is not valid UTF-8 and is expected as the lone surrogate U+DCFF. Its literal is
    // split because the b of "byte" is a hex digit and would join the escape. A name ending in CR
    // LF gets two pictures, U+240D and U+240A.
    const std::vector<Name> names = {
        {"with space.txt", u"with space.txt"},
        {"\xE9\x9D\x9E ASCII \xC3\xA9t\xC3\xA9", u"\u975E ASCII \u00E9t\u00E9"},
        {"bad\xFF" "byte", u"bad\xDCFF" u"byte"},
        {"line\nfeed", u"line\u240Afeed"},
        {"carriage\rreturn\r\n", u"carriage\u240Dreturn\u240D\u240A"},
    };
    TempTree tree;
    auto dir = tree.Folder("names");
    std::vector<std::u16string> dropped;
    for (size_t i = 0; i < names.size(); ++i) {
        tree.File("names/" + names[i].bytes, "content of " + std::to_string(i));
        dropped.push_back(Wide(dir / names[i].bytes));
    }
    // Each file once by its own path, then all of them again through the folder.
    dropped.push_back(Wide(dir));

    ProbeDlg dlg;
    std::u16string box;
    // The flag lives in the lambda itself. RunWindow calls the same std::function object each
    // time, so it keeps its value and the drop is made once.
    RunWindow(dlg, [&, done = false]() mutable {
        if (!done) {
            dlg.Drop(dropped);
            done = true;
        }
        return dlg.ResultsShown(2 * names.size(), &box);
    });

    auto results = dlg.m_log->Snapshot();
    ASSERT_EQ(results.size(), 2 * names.size());
    // Multisets, because each line is due twice, once by its own path and once through the folder;
    // a plain set would hide a missing repeat.
    std::multiset<std::u16string> expected, got;
    for (size_t i = 0; i < names.size(); ++i) {
        std::u16string line = ReferenceMd5("content of " + std::to_string(i)) + u"\t" + names[i].shown;
        expected.insert(line);
        expected.insert(line);
        // Only the first five results are compared by index: they follow the order of the drop,
        // while the folder's five may come in any order.
        EXPECT_EQ(results[i].path, dropped[i]) << "the path reaches the digester unchanged";
    }
    for (const auto& line : Lines(box))
        got.insert(line);
    EXPECT_EQ(got, expected);
}

}  // namespace
