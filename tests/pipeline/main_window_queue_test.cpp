// The job queue of the real main window: command-line paths and drops, in order, and
// the one-file drop record that carries a command-line path.
#include <gtest/gtest.h>

#include "pipeline/job_queue.h"
#include "platform/base/encoding.h"
#include "tests/pipeline/quillet_dlg_probe.h"

namespace {

std::u16string Line(const std::u16string& md5, const std::u16string& name)
{
    return md5 + u"\t" + name;
}

TEST(MainWindowQueue, CommandLinePathsThenADropAreHashedInArrivalOrder)
{
    TempTree tree;
    std::vector<std::filesystem::path> files;
    for (int i = 1; i <= 5; ++i)
        files.push_back(tree.File("f" + std::to_string(i) + ".txt", "content " + std::to_string(i)));

    ProbeDlg dlg;
    dlg.m_initialPaths = {Wide(files[0]), Wide(files[1]), Wide(files[2])};
    bool dropped = false;
    std::u16string box;
    RunWindow(dlg, [&] {
        if (!dropped) {
            dlg.Drop({Wide(files[3]), Wide(files[4])});
            dropped = true;
        }
        return dlg.ResultsShown(5, &box);
    });

    auto results = dlg.m_log->Snapshot();
    ASSERT_EQ(results.size(), 5u);
    std::u16string expectedBox;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(results[i].path, Wide(files[i])) << "result " << i;
        EXPECT_EQ(results[i].md5, ReferenceMd5("content " + std::to_string(i + 1)));
        std::u16string line = Line(results[i].md5, Wide(files[i].filename()));
        expectedBox = expectedBox.empty() ? line : line + u"\r\n" + expectedBox;
    }
    EXPECT_EQ(box, expectedBox);
}

TEST(MainWindowQueue, TheSamePathTwiceGivesTwoLines)
{
    TempTree tree;
    auto file = tree.File("twice.bin", "twice");
    ProbeDlg dlg;
    std::u16string box;
    RunWindow(dlg, [&, dropped = false]() mutable {
        if (!dropped) {
            dlg.Drop({Wide(file), Wide(file)});
            dropped = true;
        }
        return dlg.ResultsShown(2, &box);
    });
    auto results = dlg.m_log->Snapshot();
    ASSERT_EQ(results.size(), 2u);
    std::u16string line = Line(ReferenceMd5("twice"), u"twice.bin");
    EXPECT_EQ(box, line + u"\r\n" + line);
}

// At the end of OnInitDialog the worker cannot have taken a path yet, so the queue and
// the event read exactly what the producers did.
struct EmptyCase {
    const char* what;
    std::vector<std::u16string> initialPaths;  // "file" stands for a real file
    size_t queued;
};

class MainWindowEmptyPaths : public testing::TestWithParam<EmptyCase> {};

TEST_P(MainWindowEmptyPaths, QueueNothingAndSetNoEvent)
{
    const EmptyCase& c = GetParam();
    TempTree tree;
    std::u16string file = Wide(tree.File("real.txt", "x"));
    ProbeDlg dlg;
    for (const auto& path : c.initialPaths)
        dlg.m_initialPaths.push_back(path == u"file" ? CString(file) : CString(path));

    bool checked = false;
    dlg.m_afterInit = [&](ProbeDlg& d) {
        checked = true;
        EXPECT_TRUE(d.HasWorker());
        EXPECT_EQ(d.QueuedCount(), c.queued);
        EXPECT_EQ(d.WorkEventSet(), c.queued != 0);

        // A drop of no names and an empty argument handed over later change nothing.
        d.Drop({});
        EXPECT_TRUE(SendPathAsDrop(u"", d.m_hWnd));
        EXPECT_EQ(d.QueuedCount(), c.queued);
        EXPECT_EQ(d.WorkEventSet(), c.queued != 0);
    };
    RunWindow(dlg, [&] { return dlg.m_log->Count() == c.queued; });
    EXPECT_TRUE(checked);
}

INSTANTIATE_TEST_SUITE_P(Cases, MainWindowEmptyPaths,
                         testing::Values(EmptyCase{"no arguments", {}, 0},
                                         EmptyCase{"one empty argument", {u""}, 0},
                                         EmptyCase{"empty arguments around a file", {u"", u"file", u""}, 1}));

std::vector<BYTE> ExpectedRecord(const std::u16string& path)
{
    std::vector<BYTE> bytes(20 + 2 * (path.size() + 2), 0);
    bytes[0] = 20;  // pFiles, little-endian
    bytes[16] = 1;  // fWide
    for (size_t i = 0; i < path.size(); ++i) {
        bytes[20 + 2 * i] = static_cast<BYTE>(path[i] & 0xFF);
        bytes[20 + 2 * i + 1] = static_cast<BYTE>(path[i] >> 8);
    }
    return bytes;
}

TEST(MainWindowQueue, SendPathAsDropMakesThePlatformsOneFileRecord)
{
    const std::vector<std::u16string> paths = {
        u"/tmp/plain name.txt",
        u"/tmp/\u6587\u4EF6-\u00E9\u00DF.bin",  // CJK and Latin letters beyond ASCII
        u"rel/\U0001F600",                      // a surrogate pair
        u"",                                    // an empty argument: the list is already over
    };
    ProbeDlg dlg;
    dlg.m_captureDrops = true;
    dlg.m_afterInit = [&](ProbeDlg& d) {
        for (const auto& path : paths)
            EXPECT_TRUE(SendPathAsDrop(path.c_str(), d.m_hWnd));
        EXPECT_EQ(d.QueuedCount(), paths.size() - 1);
    };
    RunWindow(dlg, [] { return true; });

    ASSERT_EQ(dlg.m_dropRecords.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(dlg.m_dropRecords[i], ExpectedRecord(paths[i])) << "path " << i;
}

// Nobody would release a record sent to a window that is gone.
TEST(MainWindowQueue, SendPathAsDropToNoWindowFailsAndKeepsNothing)
{
    ProbeDlg dlg;
    RunWindow(dlg, [] { return true; });
    EXPECT_FALSE(::IsWindow(dlg.m_hWnd));
    HWND gone = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x7FFF0001));
    EXPECT_FALSE(SendPathAsDrop(u"/tmp/x", gone));
    EXPECT_FALSE(SendPathAsDrop(u"/tmp/x", nullptr));
}

}  // namespace
