// The window-side sinks and the read-only edit on a bare window: what the progress bar
// is told for a file, and how lines go on top of the box.
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "app/resource_ids.h"
#include "controls/read_only_edit.h"
#include "digest/md5_gui_progress.h"
#include "digest/md5file.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/dialog.h"
#include "tests/pipeline/quillet_dlg_probe.h"

namespace {

constexpr UINT IDD_SINKS = 901;

// Keeps every position the bar is given, on the bar's own thread.
class RecordingProgressCtrl : public CProgressCtrl {
public:
    std::vector<int> m_positions;

protected:
    LRESULT OnSetPos(WPARAM wParam, LPARAM /*lParam*/)
    {
        m_positions.push_back(static_cast<int>(wParam));
        return Default();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RecordingProgressCtrl, CProgressCtrl)
    ON_MESSAGE(PBM_SETPOS, &RecordingProgressCtrl::OnSetPos)
END_MESSAGE_MAP()

class SinksDlg : public CDialog {
public:
    SinksDlg() : CDialog(IDD_SINKS) {}
    RecordingProgressCtrl m_bar;
    CReadOnlyEdit m_line;
    CReadOnlyEdit m_box;
    std::function<void()> m_onInit;
    std::function<bool()> m_step;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        CDialog::DoDataExchange(pDX);
        DDX_Control(pDX, IDC_PROGRESS, m_bar);
        DDX_Control(pDX, IDC_EDIT_PATH, m_line);
        DDX_Control(pDX, IDC_EDIT_RESULT, m_box);
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        if (m_onInit)
            m_onInit();
        return TRUE;
    }
};

// Runs the window until `done` says so, calling it on the window's thread.
void RunSinks(SinksDlg& dlg, const std::function<bool()>& done)
{
    QElapsedTimer clock;
    QTimer timer;
    timer.setInterval(2);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!::IsWindow(dlg.m_hWnd))
            return;
        if (done() || clock.elapsed() > 60000)
            dlg.EndDialog(IDOK);
    });
    clock.start();
    timer.start();
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

class NullResults : public CMd5Interface {
public:
    void OnResult(LPCWSTR, LPCWSTR) override { ++m_count; }
    std::atomic<int> m_count{0};
};

// What the bar should be told for a file of `size` bytes: reset, the share after each
// 1 MiB piece, reset.
std::vector<int> ExpectedPositions(long long size, bool opens)
{
    std::vector<int> positions{0};
    if (opens)
        for (long long fed = 0; fed < size;) {
            fed = std::min(fed + (1LL << 20), size);
            positions.push_back(static_cast<int>(fed * 1000 / size));
        }
    positions.push_back(0);
    return positions;
}

struct FileCase {
    const char* what;
    long long size;  // -1: no such file
};

class GuiProgress : public testing::TestWithParam<FileCase> {};

// The digester runs on a thread of its own, as the worker does, so each report is a
// message carried out on the window's thread.
TEST_P(GuiProgress, BarIsToldEachShareOfTheFile)
{
    const FileCase& c = GetParam();
    TempTree tree;
    std::filesystem::path path = tree.Root() / "missing";
    if (c.size >= 0)
        path = tree.SparseFile("file.bin", c.size);

    SinksDlg dlg;
    NullResults results;
    Md5StopFlag stop{0};
    std::atomic<bool> finished{false};
    std::thread worker;
    dlg.m_onInit = [&] {
        HWND bar = dlg.m_bar.m_hWnd;
        worker = std::thread([&, bar] {
            CMd5GuiProgress progress(bar);
            Md5File(&progress, Wide(path).c_str(), &results, &stop);
            finished = true;
        });
    };
    RunSinks(dlg, [&] { return finished.load(); });
    worker.join();

    EXPECT_EQ(dlg.m_bar.m_positions, ExpectedPositions(c.size, c.size >= 0));
    EXPECT_EQ(results.m_count, c.size >= 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Files, GuiProgress,
                         testing::Values(FileCase{"several MiB and a tail", (5LL << 20) + 123},
                                         FileCase{"one byte over a MiB", (1LL << 20) + 1},
                                         FileCase{"empty", 0}, FileCase{"missing", -1}));

TEST(GuiProgress, PassesPositionsUnchanged)
{
    SinksDlg dlg;
    std::thread worker;
    std::atomic<bool> finished{false};
    dlg.m_onInit = [&] {
        HWND bar = dlg.m_bar.m_hWnd;
        worker = std::thread([&, bar] {
            CMd5GuiProgress progress(bar);
            progress.SetProgress(1500);
            progress.SetProgress(-3);
            progress.Reset();
            finished = true;
        });
    };
    RunSinks(dlg, [&] { return finished.load(); });
    worker.join();
    EXPECT_EQ(dlg.m_bar.m_positions, (std::vector<int>{1500, -3, 0}));
}

struct PrependCase {
    const char* what;
    std::vector<std::u16string> lines;
    std::u16string text;
};

class ReadOnlyEditPrepend : public testing::TestWithParam<PrependCase> {};

TEST_P(ReadOnlyEditPrepend, PutsTheLineOnTop)
{
    const PrependCase& c = GetParam();
    SinksDlg dlg;
    CString text;
    dlg.m_onInit = [&] {
        for (const auto& line : c.lines)
            dlg.m_box.PrependLine(line.c_str());
        dlg.m_box.GetWindowText(text);
    };
    RunSinks(dlg, [] { return true; });
    EXPECT_EQ(text.Str(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadOnlyEditPrepend,
    testing::Values(PrependCase{"first line alone", {u"a"}, u"a"},
                    PrependCase{"second above the first", {u"a", u"b"}, u"b\r\na"},
                    PrependCase{"third", {u"a", u"b", u"c"}, u"c\r\nb\r\na"},
                    PrependCase{"empty into empty", {u""}, u""},
                    PrependCase{"empty onto text", {u"a", u""}, u"\r\na"},
                    PrependCase{"tabs and wide letters", {u"X\t\u6587", u"Y\tz"}, u"Y\tz\r\nX\t\u6587"}));

// A folder's worth of results is far more text than an edit takes by default; the box
// keeps every line of it, in order.
TEST(ReadOnlyEdit, KeepsEveryLinePastTheEditsDefaultLimit)
{
    constexpr int kLines = 2000;  // about 80,000 characters
    SinksDlg dlg;
    CString text;
    std::u16string expected;
    dlg.m_onInit = [&] {
        for (int i = 0; i < kLines; ++i) {
            const std::u16string line = u"0123456789abcdef0123456789abcdef\tfile " + QString::number(i).toStdU16String();
            dlg.m_box.PrependLine(line.c_str());
            expected = expected.empty() ? line : line + u"\r\n" + expected;
        }
        dlg.m_box.GetWindowText(text);
    };
    RunSinks(dlg, [] { return true; });
    EXPECT_EQ(text.GetLength(), static_cast<int>(expected.size()));
    EXPECT_TRUE(text.Str() == expected) << "the text differs from the lines put on top";
}

// The edit's colour request is answered by the edit itself once it has a colour: the
// brush of the last colour, black text on it.
TEST(ReadOnlyEdit, AnswersColourRequestsWithItsOwnBrush)
{
    SinksDlg dlg;
    HBRUSH before = nullptr, after = nullptr;
    LOGBRUSH brush{};
    COLORREF text = 0x123456, back = 0;
    dlg.m_onInit = [&] {
        HDC hdc = ::CreateCompatibleDC(nullptr);
        auto request = [&] {
            return reinterpret_cast<HBRUSH>(
                ::SendMessageW(dlg.m_hWnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc),
                               reinterpret_cast<LPARAM>(dlg.m_box.m_hWnd)));
        };
        ::SetTextColor(hdc, 0x00FF00);
        before = request();
        dlg.m_box.SetBkColor(0x0000FF);
        dlg.m_box.SetBkColor(0xFEFBF8);
        after = request();
        ::GetObjectW(after, sizeof brush, &brush);
        text = ::GetTextColor(hdc);
        back = ::GetBkColor(hdc);
        ::DeleteDC(hdc);
    };
    RunSinks(dlg, [] { return true; });
    EXPECT_NE(after, nullptr);
    EXPECT_NE(after, before) << "before SetBkColor the parent decides";
    EXPECT_EQ(brush.lbColor, 0xFEFBF8u);
    EXPECT_EQ(text, 0u);
    EXPECT_EQ(back, 0xFEFBF8u);
}

TEST(ReadOnlyEdit, TakesTheLastFontItIsGiven)
{
    SinksDlg dlg;
    LOGFONT got{};
    dlg.m_onInit = [&] {
        LOGFONT lf{};
        lf.lfHeight = -12;
        lf.lfWeight = 400;
        std::u16string face = u"Courier New";
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        dlg.m_box.SetTextFont(lf);
        lf.lfHeight = -20;
        lf.lfWeight = 700;
        dlg.m_box.SetTextFont(lf);
        HFONT hFont = reinterpret_cast<HFONT>(dlg.m_box.SendMessage(WM_GETFONT));
        ::GetObjectW(hFont, sizeof got, &got);
    };
    RunSinks(dlg, [] { return true; });
    EXPECT_EQ(got.lfHeight, -20);
    EXPECT_EQ(got.lfWeight, 700);
    EXPECT_EQ(std::u16string(got.lfFaceName), u"Courier New");
}

}  // namespace
