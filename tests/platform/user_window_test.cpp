// Window handles and messages across threads, timers, mouse tracking, and painting
// through the windows' surfaces.
#include <gtest/gtest.h>

#include <QtGui/QPainter>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_bridge_p.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/gdi_objects.h"
#include "platform/user/dialog_p.h"
#include "user_test_util.h"

using testutil::Pump;
using testutil::RunModal;
using testutil::WaitUntil;
using testutil::WidgetOf;

// Sizes read as 558x205 in failure messages.
void PrintTo(const QSize& s, std::ostream* os) { *os << s.width() << 'x' << s.height(); }

namespace {

constexpr UINT WM_WHERE = WM_APP + 10;
constexpr UINT WM_STORE = WM_APP + 11;
constexpr UINT WM_NEVER = WM_APP + 12;
constexpr UINT WM_FINISH = WM_APP + 13;

// A hidden dialog from a test template, destroyed with the fixture.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dlg = testutil::CreateTestDialog();
        ASSERT_NE(dlg, nullptr);
    }
    void TearDown() override
    {
        if (IsWindow(dlg))
            DestroyWindow(dlg);
        Pump();
    }
    HWND dlg = nullptr;
};

class CProbe : public CStatic {
public:
    std::thread::id ranOn;
    int stored = 0;  // written by the handler, read by the sender after it returns
    int neverRan = 0;
    std::vector<UINT_PTR> timers;
    std::vector<UINT> mouse;
    std::function<void()> onFinish;

protected:
    afx_msg LRESULT OnWhere(WPARAM, LPARAM)
    {
        ranOn = std::this_thread::get_id();
        return 99;
    }
    afx_msg LRESULT OnStore(WPARAM wParam, LPARAM)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stored = static_cast<int>(wParam);
        return 1;
    }
    afx_msg LRESULT OnNever(WPARAM, LPARAM)
    {
        ++neverRan;
        return 5;
    }
    afx_msg LRESULT OnFinish(WPARAM, LPARAM)
    {
        if (onFinish)
            onFinish();
        return 7;
    }
    afx_msg void OnTimer(UINT_PTR id) { timers.push_back(id); }
    afx_msg void OnMouseMove(UINT, CPoint)
    {
        mouse.push_back(WM_MOUSEMOVE);
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, m_hWnd, 1};
        _TrackMouseEvent(&tme);
    }
    afx_msg LRESULT OnHover(WPARAM, LPARAM)
    {
        mouse.push_back(WM_MOUSEHOVER);
        return 0;
    }
    afx_msg LRESULT OnLeave(WPARAM, LPARAM)
    {
        mouse.push_back(WM_MOUSELEAVE);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CProbe, CStatic)
    ON_MESSAGE(WM_WHERE, &CProbe::OnWhere)
    ON_MESSAGE(WM_STORE, &CProbe::OnStore)
    ON_MESSAGE(WM_NEVER, &CProbe::OnNever)
    ON_MESSAGE(WM_FINISH, &CProbe::OnFinish)
    ON_WM_TIMER()
    ON_WM_MOUSEMOVE()
    ON_MESSAGE(WM_MOUSEHOVER, &CProbe::OnHover)
    ON_MESSAGE(WM_MOUSELEAVE, &CProbe::OnLeave)
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------------
TEST_F(WindowTest, DeadHandlesAnswerZeroAndAreNeverReused)
{
    HWND child = ::GetDlgItem(dlg, 1012);
    ASSERT_TRUE(IsWindow(child));
    DestroyWindow(dlg);
    EXPECT_FALSE(IsWindow(dlg));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(SendMessageW(child, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_FALSE(PostMessageW(child, WM_NULL, 0, 0));
    EXPECT_FALSE(SetWindowTextW(child, u"x"));
    WCHAR buffer[8] = {u'?'};
    EXPECT_EQ(GetWindowTextW(child, buffer, 8), 0);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(::GetParent(child), nullptr);
    EXPECT_EQ(CWnd::FromHandle(child), nullptr);
    std::thread other([&] { EXPECT_EQ(SendMessageW(child, WM_GETTEXTLENGTH, 0, 0), 0); });
    other.join();

    auto tmpl = LoadDialogTemplate(61001);
    HWND again = quillet::user::CreateDialogFromTemplate(*tmpl, nullptr, nullptr);
    EXPECT_NE(again, dlg);
    EXPECT_NE(::GetDlgItem(again, 1012), child);
    DestroyWindow(again);
}

TEST_F(WindowTest, SendFromAnotherThreadRunsOnTheOwnerAndBlocksUntilDone)
{
    CProbe probe;
    ASSERT_TRUE(probe.SubclassWindow(::GetDlgItem(dlg, 1012)));
    HWND h = probe.m_hWnd;
    std::atomic<bool> done{false};
    LRESULT where = 0;
    int seenAfterReturn = -1;
    BOOL alive = FALSE;
    std::thread worker([&] {
        alive = IsWindow(h);
        where = SendMessageW(h, WM_WHERE, 0, 0);
        SendMessageW(h, WM_STORE, 1234, 0);
        seenAfterReturn = probe.stored;  // the send returned only after the handler ran
        done = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE(alive);
    EXPECT_EQ(where, 99);
    EXPECT_EQ(probe.ranOn, std::this_thread::get_id());
    EXPECT_EQ(seenAfterReturn, 1234);
    // From the owning thread: a direct call.
    EXPECT_EQ(SendMessageW(h, WM_WHERE, 0, 0), 99);
}

TEST_F(WindowTest, SendFromAnotherThreadIsServedInsideANestedModalLoop)
{
    CProbe probe;
    ASSERT_TRUE(probe.SubclassWindow(::GetDlgItem(dlg, 1012)));
    HWND h = probe.m_hWnd;
    CDialog modal(61002);
    std::thread worker;
    LRESULT answer = 0;
    probe.onFinish = [&] { modal.EndDialog(55); };
    std::atomic<bool> done{false};
    INT_PTR r = RunModal(modal, [&] {
        worker = std::thread([&] {
            answer = SendMessageW(h, WM_FINISH, 0, 0);
            done = true;
        });
    });
    // Never join a thread that may still be sending to this one without serving it.
    EXPECT_TRUE(WaitUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(r, 55);
    EXPECT_EQ(answer, 7);
}

// The handler of one thread's send runs a modal loop: another thread's send is served
// inside it, not only once the first handler has returned.
TEST_F(WindowTest, SendIsServedInsideAModalLoopThatTheHandlerOfAnotherSendRuns)
{
    CProbe probe;
    ASSERT_TRUE(probe.SubclassWindow(::GetDlgItem(dlg, 1012)));
    HWND h = probe.m_hWnd;
    CDialog modal(61002);
    std::thread second;
    std::atomic<LRESULT> secondAnswer{0};
    INT_PTR modalResult = 0;
    probe.onFinish = [&] {
        modalResult = RunModal(modal, [&] {
            second = std::thread([&, shown = modal.m_hWnd] {
                secondAnswer = SendMessageW(h, WM_WHERE, 0, 0);
                PostMessageW(shown, WM_COMMAND, IDCANCEL, 0);
            });
        });
    };
    std::atomic<bool> done{false};
    LRESULT firstAnswer = 0;
    std::thread first([&] {
        firstAnswer = SendMessageW(h, WM_FINISH, 0, 0);
        done = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return done.load(); }, 10000));
    first.join();
    second.join();
    EXPECT_EQ(modalResult, IDCANCEL);  // ended by the second sender, not by the time-out
    EXPECT_EQ(secondAnswer.load(), 99);
    EXPECT_EQ(firstAnswer, 7);
}

TEST_F(WindowTest, EverySenderWaitingOnADestroyedWindowIsReleasedWithZero)
{
    CProbe probe;
    ASSERT_TRUE(probe.SubclassWindow(::GetDlgItem(dlg, 1012)));
    HWND h = probe.m_hWnd, bar = ::GetDlgItem(dlg, 1002), box = ::GetDlgItem(dlg, 1007);
    std::atomic<int> sending{0};
    std::vector<LRESULT> answers(3, -1);
    // This thread runs no event loop while the workers send, so their requests wait.
    std::vector<std::thread> workers;
    for (size_t i = 0; i < answers.size(); ++i)
        workers.emplace_back([&, i] {
            ++sending;
            answers[i] = SendMessageW(h, WM_NEVER, 0, 0);
        });
    // And lines faster than the box, which shows none of them meanwhile, takes them in:
    // the worker comes to wait for it.
    std::atomic<long> linesPut{0};
    workers.emplace_back([&] {
        ++sending;
        while (SendMessageW(box, WM_GETTEXTLENGTH, 0, 0) >= 0 && IsWindow(box)) {
            SendMessageW(box, EM_SETSEL, 0, 0);
            SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"line\r\n"));
            ++linesPut;
        }
    });
    while (sending < 4)
        std::this_thread::yield();
    // The line worker stops where the box has as many lines waiting as it keeps.
    long seen = -1;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         seen != linesPut && std::chrono::steady_clock::now() < until;) {
        seen = linesPut;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(seen, linesPut) << "lines kept coming while the box showed none";
    DestroyWindow(dlg);
    for (auto& w : workers)
        w.join();
    Pump(10);  // a request that came after the window went finds it gone
    EXPECT_EQ(answers, std::vector<LRESULT>(3, 0));
    EXPECT_GT(linesPut, 0);
    EXPECT_EQ(probe.neverRan, 0);
    EXPECT_EQ(probe.m_hWnd, nullptr);
    // A control's state is gone with it, from any thread.
    std::thread late([&] { EXPECT_EQ(SendMessageW(bar, PBM_SETPOS, 5, 0), 0); });
    late.join();
}

// ---------------------------------------------------------------------------------
// Messages that only read or change a standard control's own state are carried out
// on the sending thread: they take effect while the window's thread is busy, and are
// there for both threads once the send returns.

// Runs `work` on another thread while this one runs no event loop; false if it could
// not finish without this thread's help (it is then let finish, so the test fails
// instead of hanging).
bool RunsWithoutTheWindowsThread(const std::function<void()>& work)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool alone = done;
    WaitUntil([&] { return done.load(); }, 10000);
    worker.join();
    return alone;
}

std::u16string TextOf(HWND h)
{
    std::u16string s(static_cast<size_t>(SendMessageW(h, WM_GETTEXTLENGTH, 0, 0)) + 1, u'\0');
    s.resize(static_cast<size_t>(SendMessageW(h, WM_GETTEXT, s.size(), reinterpret_cast<LPARAM>(s.data()))));
    return s;
}

TEST_F(WindowTest, AWorkersSendIsInPlaceForBothThreadsWhenItReturns)
{
    HWND bar = ::GetDlgItem(dlg, 1002), path = ::GetDlgItem(dlg, 1004), box = ::GetDlgItem(dlg, 1007);
    // Bound to objects without entries of their own for these messages, as the
    // program's controls are.
    CProgressCtrl barObject;
    CEdit pathObject, boxObject;
    ASSERT_TRUE(barObject.SubclassWindow(bar));
    ASSERT_TRUE(pathObject.SubclassWindow(path));
    ASSERT_TRUE(boxObject.SubclassWindow(box));
    SetWindowTextW(box, u"older");
    struct Case {
        const char* what;
        std::function<void()> send;
        std::function<void()> check;  // run on the worker after the send, then here
    } cases[] = {
        {"progress position",
         [&] {
             SendMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 1000));
             SendMessageW(bar, PBM_SETPOS, 640, 0);
         },
         [&] { EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 640); }},
        {"path line", [&] { SetDlgItemTextW(dlg, 1004, u"/a/path"); }, [&] { EXPECT_EQ(TextOf(path), u"/a/path"); }},
        {"box text", [&] { SetWindowTextW(box, u"newest\r\nolder"); },
         [&] { EXPECT_EQ(TextOf(box), u"newest\r\nolder"); }},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(RunsWithoutTheWindowsThread([&] {
            c.send();
            c.check();
        })) << c.what;
        c.check();
    }
    barObject.UnsubclassWindow();
    pathObject.UnsubclassWindow();
    boxObject.UnsubclassWindow();
}

// An object bound to a control with an entry of its own for one of those messages
// gets it, on the window's own thread: the sender waits for that thread.
class CSeesProbe : public CWnd {
public:
    std::vector<std::pair<UINT, std::thread::id>> seen;

protected:
    afx_msg LRESULT OnSetPos(WPARAM, LPARAM)
    {
        seen.emplace_back(PBM_SETPOS, std::this_thread::get_id());
        return Default();
    }
    afx_msg LRESULT OnReplace(WPARAM, LPARAM)
    {
        seen.emplace_back(EM_REPLACESEL, std::this_thread::get_id());
        return Default();
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSeesProbe, CWnd)
    ON_MESSAGE(PBM_SETPOS, &CSeesProbe::OnSetPos)
    ON_MESSAGE(EM_REPLACESEL, &CSeesProbe::OnReplace)
END_MESSAGE_MAP()

TEST_F(WindowTest, AControlWhoseObjectHasAnEntryGetsTheMessageOnItsOwnThread)
{
    HWND bar = ::GetDlgItem(dlg, 1002), box = ::GetDlgItem(dlg, 1007);
    CSeesProbe barProbe, boxProbe;
    ASSERT_TRUE(barProbe.SubclassWindow(bar));
    ASSERT_TRUE(boxProbe.SubclassWindow(box));
    SendMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 1000));
    std::atomic<bool> done{false};
    std::thread worker([&] {
        SendMessageW(bar, PBM_SETPOS, 300, 0);
        SendMessageW(box, EM_SETSEL, 0, 0);  // the selection is the window thread's
        SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"line"));
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done) << "the sends went past the object's handler";
    EXPECT_TRUE(WaitUntil([&] { return done.load(); }));
    worker.join();
    const auto self = std::this_thread::get_id();
    EXPECT_EQ(barProbe.seen, (std::vector<std::pair<UINT, std::thread::id>>{{PBM_SETPOS, self}}));
    EXPECT_EQ(boxProbe.seen, (std::vector<std::pair<UINT, std::thread::id>>{{EM_REPLACESEL, self}}));
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 300);
    EXPECT_EQ(TextOf(box), u"line");
    barProbe.UnsubclassWindow();
    boxProbe.UnsubclassWindow();
}

// A worker hashing small files moves the bar and sets the path line while the user
// clicks, selects and scrolls in the box and the line: the bar goes where it was sent,
// and the line ends with the last text set. (The box's lines go in on the window's own
// thread; what a click does to a replacement from a worker is the platform's business.)
TEST_F(WindowTest, PositionsAndTextsArriveInOrderWhileTheUserSelectsAndScrolls)
{
    HWND bar = ::GetDlgItem(dlg, 1002), path = ::GetDlgItem(dlg, 1004), box = ::GetDlgItem(dlg, 1007);
    ShowWindow(dlg, SW_SHOW);
    SendMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 1000));
    SetWindowTextW(box, u"a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\nj\r\nk\r\nl\r\nm\r\nn\r\no");
    constexpr int kFiles = 2000;
    std::atomic<bool> done{false};
    std::atomic<int> wrongPositions{0}, wrongTexts{0}, userSteps{0};
    std::thread worker([&] {
        for (int i = 0; i < kFiles; ++i) {
            // Twenty files per round of the user's actions, so the two interleave.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (userSteps < i / 20 && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            const std::u16string name = u"/folder/file " + QString::number(i).toStdU16String();
            SetDlgItemTextW(dlg, 1004, name.c_str());
            if (TextOf(path) != name)
                ++wrongTexts;
            SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(i % 1001), 0);
            if (SendMessageW(bar, PBM_GETPOS, 0, 0) != i % 1001)
                ++wrongPositions;
        }
        done = true;
    });
    auto* edit = static_cast<QAbstractScrollArea*>(WidgetOf(box));
    QWidget* pathWidget = WidgetOf(path);
    int step = 0;
    while (!done) {
        // Clicks, a selection by keys and by dragging, and the scroll bar.
        QPoint at(4 + step % 40, 4 + step % 30);
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, at);
        QTest::keyClick(edit, Qt::Key_Down, Qt::ShiftModifier);
        QTest::mousePress(edit->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseMove(edit->viewport(), at + QPoint(30, 20));
        QTest::mouseRelease(edit->viewport(), Qt::LeftButton, {}, at + QPoint(30, 20));
        edit->verticalScrollBar()->setValue(step % 5);
        QTest::mouseClick(pathWidget, Qt::LeftButton, {}, QPoint(4 + step % 40, 4));
        Pump();
        userSteps = ++step;
    }
    worker.join();
    EXPECT_EQ(wrongPositions, 0);
    EXPECT_EQ(wrongTexts, 0);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), (kFiles - 1) % 1001);
    EXPECT_EQ(TextOf(path), u"/folder/file " + QString::number(kFiles - 1).toStdU16String());
    EXPECT_TRUE(WaitUntil([&] {
        return static_cast<QLineEdit*>(pathWidget)->text() == QString("/folder/file %1").arg(kFiles - 1);
    })) << "the line shows the last text set";
}

TEST_F(WindowTest, PostedMessagesRunLaterOnTheOwnerAndNotForADeadWindow)
{
    CProbe probe;
    ASSERT_TRUE(probe.SubclassWindow(::GetDlgItem(dlg, 1012)));
    std::thread worker([&] { EXPECT_TRUE(PostMessageW(probe.m_hWnd, WM_WHERE, 0, 0)); });
    worker.join();
    EXPECT_EQ(probe.ranOn, std::thread::id());
    Pump(10);
    EXPECT_EQ(probe.ranOn, std::this_thread::get_id());

    PostMessageW(probe.m_hWnd, WM_NEVER, 0, 0);
    DestroyWindow(dlg);
    Pump(10);
    EXPECT_EQ(probe.neverRan, 0);
}

TEST_F(WindowTest, TimersDeliverTheirIdUntilKilled)
{
    CProbe probe;
    ASSERT_TRUE(probe.SubclassWindow(::GetDlgItem(dlg, 1012)));
    EXPECT_EQ(probe.SetTimer(7, 5), 7u);
    EXPECT_TRUE(WaitUntil([&] { return probe.timers.size() >= 2; }));
    EXPECT_TRUE(probe.KillTimer(7));
    EXPECT_FALSE(probe.KillTimer(7));
    size_t n = probe.timers.size();
    Pump(40);
    EXPECT_EQ(probe.timers.size(), n);
    for (UINT_PTR id : probe.timers)
        EXPECT_EQ(id, 7u);
}

TEST_F(WindowTest, TrackMouseEventGivesHoverOnceThenLeave)
{
    CProbe probe;
    HWND h = ::GetDlgItem(dlg, 1012);
    ASSERT_TRUE(probe.SubclassWindow(h));
    probe.ModifyStyle(0, SS_NOTIFY);  // takes mouse input
    ShowWindow(dlg, SW_SHOW);
    QWidget* w = WidgetOf(h);
    QTest::mouseMove(w, QPoint(3, 3));
    ASSERT_TRUE(WaitUntil([&] {
        return std::count(probe.mouse.begin(), probe.mouse.end(), WM_MOUSEHOVER) == 1;
    }));
    QTest::mouseMove(w, QPoint(4, 4));
    Pump(20);
    QTest::mouseMove(WidgetOf(dlg), QPoint(WidgetOf(dlg)->width() - 2, WidgetOf(dlg)->height() - 2));
    ASSERT_TRUE(WaitUntil([&] {
        return std::count(probe.mouse.begin(), probe.mouse.end(), WM_MOUSELEAVE) == 1;
    }));
    // Each move inside asked for tracking again, so a second hover came after the
    // second move; hover always precedes the leave.
    auto firstLeave = std::find(probe.mouse.begin(), probe.mouse.end(), WM_MOUSELEAVE);
    EXPECT_EQ(std::count(firstLeave, probe.mouse.end(), WM_MOUSEHOVER), 0);
    TRACKMOUSEEVENT bad{0, TME_LEAVE, h, 0};
    EXPECT_FALSE(_TrackMouseEvent(&bad));
}

// ---------------------------------------------------------------------------------
// Cursors and colour changes.

class CCursorStatic : public CStatic {
public:
    int colourChanges = 0;

protected:
    afx_msg BOOL OnSetCursor(CWnd*, UINT nHitTest, UINT message)
    {
        if (nHitTest != HTCLIENT || message != WM_MOUSEMOVE)
            return FALSE;
        ::SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
    }
    afx_msg void OnSysColorChange() { ++colourChanges; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CCursorStatic, CStatic)
    ON_WM_SETCURSOR()
    ON_WM_SYSCOLORCHANGE()
END_MESSAGE_MAP()

TEST_F(WindowTest, SetCursorFromWmSetCursorShowsOverTheWindowOtherwiseTheClassCursor)
{
    CCursorStatic link;
    HWND h = ::GetDlgItem(dlg, 1012);
    ASSERT_TRUE(link.SubclassWindow(h));
    link.ModifyStyle(0, SS_NOTIFY);
    ShowWindow(dlg, SW_SHOW);
    QTest::mouseMove(WidgetOf(h), QPoint(2, 2));
    EXPECT_EQ(WidgetOf(h)->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
    HWND edit = ::GetDlgItem(dlg, 1007);
    QTest::mouseMove(WidgetOf(edit), QPoint(5, 5));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_IBEAM));
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
}

TEST_F(WindowTest, PaletteChangeSendsWmSysColorChangeToTheWindowAndItsChildren)
{
    CCursorStatic child;
    ASSERT_TRUE(child.SubclassWindow(::GetDlgItem(dlg, 1012)));
    QPalette saved = QApplication::palette();
    QPalette changed = saved;
    changed.setColor(QPalette::Button, QColor(10, 20, 30));
    QApplication::setPalette(changed);
    Pump(10);
    EXPECT_GE(child.colourChanges, 1);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(10, 20, 30));
    QApplication::setPalette(saved);
    Pump(10);
}

// A top-level window without a sizing border: its size is fixed and the native window
// says so (minimum = maximum); a size forced on the native window from outside goes back
// and never reaches the window; the program's own SetWindowPos still sizes it, fixed
// anew. With WS_THICKFRAME it takes the sizes it is given.
TEST_F(WindowTest, AWindowWithoutSizingBorderKeepsItsSizeAgainstAnyoneButTheProgram)
{
    ShowWindow(dlg, SW_SHOW);
    Pump(10);
    QWindow* native = WidgetOf(dlg)->windowHandle();
    ASSERT_NE(native, nullptr);
    auto clientSize = [&] {
        RECT rc{};
        GetClientRect(dlg, &rc);
        return QSize(rc.right - rc.left, rc.bottom - rc.top);
    };
    const QSize own = clientSize();
    EXPECT_EQ(native->minimumSize(), own);
    EXPECT_EQ(native->maximumSize(), own);

    native->resize(4000, 3000);
    Pump(10);
    EXPECT_EQ(clientSize(), own);
    EXPECT_TRUE(WaitUntil([&] { return native->size() == own; })) << "the native window was not asked back";

    SetWindowPos(dlg, nullptr, 0, 0, own.width() + 40, own.height() + 20, SWP_NOMOVE | SWP_NOZORDER);
    Pump(10);
    const QSize programs(own.width() + 40, own.height() + 20);
    EXPECT_EQ(clientSize(), programs);
    EXPECT_EQ(native->minimumSize(), programs);
    EXPECT_EQ(native->maximumSize(), programs);

    SetWindowLongW(dlg, GWL_STYLE, GetWindowLongW(dlg, GWL_STYLE) | static_cast<LONG>(WS_THICKFRAME));
    EXPECT_NE(native->minimumSize(), native->maximumSize());
    native->resize(300, 200);
    EXPECT_TRUE(WaitUntil([&] { return clientSize() == QSize(300, 200); }));
}

// ---------------------------------------------------------------------------------
// Painting: a child that paints no background shows the parent's pixels; a client
// context of the parent reads what the parent last painted.

class CPaintedDlg : public CDialog {
public:
    CPaintedDlg() : CDialog(61001) {}

protected:
    afx_msg void OnPaint()
    {
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        CBrush green(RGB(0, 160, 0));
        dc.FillRect(&rc, &green);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPaintedDlg, CDialog)
    ON_WM_PAINT()
END_MESSAGE_MAP()

class CCornerStatic : public CStatic {
protected:
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnPaint()
    {
        CPaintDC dc(this);
        CBrush blue(RGB(0, 0, 255));
        CRect corner(0, 0, 4, 4);
        dc.FillRect(&corner, &blue);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CCornerStatic, CStatic)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(Painting, TransparentChildShowsTheParentAndClientContextReadsWhatTheClientAreaShows)
{
    CPaintedDlg dlg;
    CCornerStatic corner;
    QImage shot;
    QColor fromClientDC;
    CRect childRect;
    RunModal(dlg, [&] {
        corner.SubclassWindow(::GetDlgItem(dlg.m_hWnd, 1012));
        corner.Invalidate();
        Pump(20);
        corner.GetWindowRect(&childRect);
        dlg.ScreenToClient(&childRect);
        shot = WidgetOf(dlg.m_hWnd)->grab().toImage();
        CClientDC dc(&dlg);
        QImage* surface = quillet::gdi::TargetImage(dc.m_hDC);
        if (surface)
            fromClientDC = surface->pixelColor(childRect.left + 1, childRect.top + 1);
        dlg.EndDialog(IDOK);
    });
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixelColor(childRect.left + 1, childRect.top + 1), QColor(0, 0, 255));
    EXPECT_EQ(shot.pixelColor(childRect.right - 2, childRect.bottom - 2), QColor(0, 160, 0));
    // What the client area shows: the child's blue over the parent's green.
    EXPECT_EQ(fromClientDC, QColor(0, 0, 255));
}

}  // namespace
