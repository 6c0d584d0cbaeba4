// Window handles and messages across threads, timers, mouse tracking, and painting
// through the windows' surfaces.
#include <gtest/gtest.h>

#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_bridge_p.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/gdi_objects.h"
#include "user_test_util.h"

using testutil::Pump;
using testutil::RunModal;
using testutil::WaitUntil;
using testutil::WidgetOf;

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
        auto tmpl = LoadDialogTemplate(61001);
        ASSERT_TRUE(tmpl.has_value());
        dlg = quillet::user::CreateDialogFromTemplate(*tmpl, nullptr, nullptr);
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

TEST_F(WindowTest, SenderWaitingOnAWindowDestroyedMeanwhileIsReleasedWithZero)
{
    CProbe probe;
    ASSERT_TRUE(probe.SubclassWindow(::GetDlgItem(dlg, 1012)));
    HWND h = probe.m_hWnd;
    std::atomic<bool> sending{false};
    LRESULT answer = -1;
    // This thread runs no event loop while the worker sends, so the request waits.
    std::thread worker([&] {
        sending = true;
        answer = SendMessageW(h, WM_NEVER, 0, 0);
    });
    while (!sending)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    DestroyWindow(dlg);
    worker.join();
    Pump(10);  // the queued request finds the window gone
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(probe.neverRan, 0);
    EXPECT_EQ(probe.m_hWnd, nullptr);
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
