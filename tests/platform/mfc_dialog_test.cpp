// Dialogs from templates: geometry, the modal loop and its results, the keyboard of
// the dialog manager, nesting, the system menu, moving by the background, drops.
#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtGui/QAction>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include <string>
#include <vector>

#include "platform/base/encoding.h"
#include "platform/gdi/gdi_bridge_p.h"
#include "platform/mfc/app.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/menu.h"
#include "platform/user/dragdrop.h"
#include "user_test_util.h"

using testutil::Pump;
using testutil::RunModal;
using testutil::WaitUntil;
using testutil::WidgetOf;

namespace {

// Runs template dialogs through their modal loop and checks what comes back: pixels, return codes,
// focus, ownership, menus, movement and dropped names. Tests build a CTestDlg from a template id
// and mostly hand RunModal a lambda, which acts while the window exists and normally ends the
// dialog itself. The handlers write into the dialog object's own fields, and lambdas copy window
// state into locals, because both outlive the window and can be compared once the loop has
// returned. Keys and mouse events go to the Qt widget behind a handle, found with WidgetOf, while
// commands go in as window messages.
class CTestDlg : public CDialog {
public:
    explicit CTestDlg(UINT id, CWnd* parent = nullptr) : CDialog(id, parent) {}
    std::function<void()> onInit;
    // Handed back by OnInitDialog. TRUE leaves the initial focus to the dialog manager, and the
    // tab-order checks start from that focus.
    int initResult = TRUE;
    int okCalls = 0;
    std::vector<UINT> sysCommands;
    std::vector<std::u16string> dropped;
    bool moveOnPress = true;

    // The hook runs after the base class has initialised the dialog but still inside
    // initialisation, so a test can end the dialog from here before any modal loop starts.
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        if (onInit)
            onInit();
        return initResult;
    }
    void OnOK() override
    {
        // Counted before the base call, which ends the dialog, so the count tells Enter's path
        // through OnOK from an ending that bypasses it.
        ++okCalls;
        CDialog::OnOK();
    }

protected:
    // Stores the command unmasked, so tests compare exact values, then stops the appended command
    // 16 here. The mask is needed because the platform uses the low four bits of a system command
    // itself: 16 is 0x10, and 0x10 & 0xFFF0 is still 0x10. Everything else must reach the base
    // class, which carries out minimize, restore and close.
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam)
    {
        sysCommands.push_back(nID);
        if ((nID & 0xFFF0) == 16)
            return;
        CWnd::OnSysCommand(nID, lParam);
    }
    // Turns a press on the bare background into a press on the caption, which starts the window
    // move. The message is posted, not sent, so it is handled only after this handler has returned
    // and the queue is pumped.
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point)
    {
        if (moveOnPress)
            PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
        CWnd::OnLButtonDown(nFlags, point);
    }
    afx_msg void OnDropFiles(HDROP hDrop)
    {
        // Index 0xFFFFFFFF asks for the number of files instead of a name.
        UINT n = DragQueryFileW(hDrop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < n; ++i) {
            UINT len = DragQueryFileW(hDrop, i, nullptr, 0);
            // The length comes back without the terminator, while the size passed to the next call
            // must include it. A name of 6 units gets a string of 6 and a size of 7; the
            // terminator lands on the string's own closing null.
            std::u16string name(len, u'\0');
            DragQueryFileW(hDrop, i, name.data(), len + 1);
            dropped.push_back(name);
        }
        // Releases the drop handle, so it must follow the last query.
        DragFinish(hDrop);
    }
    DECLARE_MESSAGE_MAP()
};
// Routes these three messages to the handlers above; anything not listed goes on to CDialog's map.
BEGIN_MESSAGE_MAP(CTestDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_LBUTTONDOWN()
    ON_WM_DROPFILES()
END_MESSAGE_MAP()

QRect RectOf(HWND h)
{
    RECT r;
    GetWindowRect(h, &r);
    // A RECT's right and bottom lie just outside the rectangle, while a QRect made from two points
    // includes both. Hence the minus one: left 10 and right 30 give right() 29 and width 20.
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

TEST(Dialog, WindowAndControlsTakeTheirPixelsFromTheTemplateInDialogUnits)
{
    CTestDlg dlg(61001);
    // Positions and sizes are in dialog units, relative to the client area; the style must match
    // bit for bit.
    struct Item {
        int id, x, y, cx, cy;
        DWORD style;
    } items[] = {{1011, 150, 0, 40, 12, 0x50010000}, {1004, 43, 18, 100, 11, 0x50010880},
                 {1002, 7, 33, 180, 4, 0x58800001},  {1007, 7, 41, 180, 50, 0x50A108C4},
                 {1012, 7, 18, 34, 11, 0x50020000}};
    RunModal(dlg, [&] {
        HWND h = dlg.m_hWnd;
        // Dialog base units from the dialog's own font, as the platform computes them.
        QFontMetrics fm(quillet::gdi::ToQFont(reinterpret_cast<HFONT>(dlg.SendMessage(WM_GETFONT))));
        // Average letter width, rounded. The alphabet has 52 letters, so dividing by 26 gives
        // twice the average, and adding 1 before halving rounds up: an advance of 390 gives 15,
        // then 16 / 2 = 8.
        int cx = (fm.horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")) / 26 + 1) / 2;
        int cy = fm.height();
        EXPECT_GE(cx, 4);
        EXPECT_GE(cy, 10);
        // Four horizontal units make one base width and eight vertical units one base height, so
        // mapping this rectangle yields the two base values directly.
        RECT units{0, 0, 4, 8};
        MapDialogRect(h, &units);
        EXPECT_EQ(units.right, cx);
        EXPECT_EQ(units.bottom, cy);

        CRect client;
        dlg.GetClientRect(&client);
        // The template's 200 by 100 units measure the client area, not the frame. With a base
        // width of 7 the client is 350 pixels wide.
        EXPECT_EQ(client.Width(), MulDiv(200, cx, 4));
        EXPECT_EQ(client.Height(), MulDiv(100, cy, 8));
        // DS_CENTER: centred in the screen's work area.
        QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        QRect frame = RectOf(h);
        // One pixel of slack, because center() is an integer and odd and even sizes round
        // differently.
        EXPECT_LE(std::abs(frame.center().x() - work.center().x()), 1);
        EXPECT_LE(std::abs(frame.center().y() - work.center().y()), 1);

        for (const Item& it : items) {
            CWnd* item = dlg.GetDlgItem(it.id);
            ASSERT_NE(item, nullptr) << it.id;
            CRect rc;
            item->GetWindowRect(&rc);
            dlg.ScreenToClient(&rc);
            // The far edges are scaled from x + cx, not by adding a scaled width to a scaled left,
            // since those round separately. For item 1012 with a base width of 5, 7 gives 9 and 34
            // gives 43, together 52, but 41 gives 51.
            EXPECT_EQ(rc, CRect(MulDiv(it.x, cx, 4), MulDiv(it.y, cy, 8), MulDiv(it.x + it.cx, cx, 4),
                                MulDiv(it.y + it.cy, cy, 8)))
                << it.id;
            EXPECT_EQ(item->GetStyle(), it.style) << it.id;
            EXPECT_EQ(item->GetDlgCtrlID(), it.id);
            EXPECT_EQ(item->GetParent(), &dlg);
        }
        // Template order is the tab order.
        HWND first = GetNextDlgTabItem(h, nullptr, FALSE);
        HWND second = GetNextDlgTabItem(h, first, FALSE);
        HWND third = GetNextDlgTabItem(h, second, FALSE);
        EXPECT_EQ(GetDlgCtrlID(first), 1011);
        EXPECT_EQ(GetDlgCtrlID(second), 1004);
        EXPECT_EQ(GetDlgCtrlID(third), 1007);
        // The order is a ring. Coming back to the first after the third also proves that the other
        // two items, 1002 and 1012, are skipped.
        EXPECT_EQ(GetNextDlgTabItem(h, third, FALSE), first);
        EXPECT_EQ(GetNextDlgTabItem(h, first, TRUE), third);
        // OnInitDialog returned TRUE: the first tab stop has the focus.
        EXPECT_EQ(GetFocus(), first);
        EXPECT_TRUE(dlg.IsWindowVisible());
        CString text;
        dlg.GetDlgItem(1012)->GetWindowText(text);
        EXPECT_EQ(text, u"Label");
        dlg.EndDialog(IDOK);
    });
}

TEST(Dialog, DoModalReturnsTheEndCodeAndDestroysTheWindow)
{
    CTestDlg dlg(61003);
    HWND seen = nullptr;
    INT_PTR r = RunModal(dlg, [&] {
        // Copied while the window lives, since m_hWnd is null once DoModal has returned.
        seen = dlg.m_hWnd;
        EXPECT_TRUE(IsWindow(seen));
        dlg.EndDialog(1234);
    });
    EXPECT_EQ(r, 1234);
    EXPECT_FALSE(IsWindow(seen));
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    // A message to a handle that no longer names a window has to come back as 0.
    EXPECT_EQ(SendMessageW(seen, WM_GETTEXTLENGTH, 0, 0), 0);
}

TEST(Dialog, EndDialogDuringInitialisationNeverShowsTheWindow)
{
    CTestDlg dlg(61003);
    bool shownAfter = false;
    dlg.onInit = [&] { dlg.EndDialog(77); };
    // A zero timer fires only when an event loop turns, so the flag staying false after DoModal
    // shows that the call returned 77 without entering its loop.
    QTimer::singleShot(0, [&] { shownAfter = true; });
    INT_PTR r = dlg.DoModal();
    EXPECT_EQ(r, 77);
    EXPECT_FALSE(shownAfter) << "no modal loop ran";
    // Lets the queued timer fire while the local its lambda refers to still exists.
    Pump();
}

TEST(Dialog, MissingTemplateFailsWithMinusOne)
{
    CTestDlg dlg(65000);
    // Called directly, because there will be no window for a RunModal lambda to work on. The -1
    // cannot be confused with IDOK or IDCANCEL.
    EXPECT_EQ(dlg.DoModal(), -1);
}

TEST(Dialog, KeyboardEndsTheDialogAsTheDialogManagerDoes)
{
    struct Case {
        const char* name;
        // Receives both widgets, since keys go to the focused control while a close request goes
        // to the dialog itself.
        std::function<void(QWidget* focus, QWidget* dialog)> act;
        INT_PTR expected;
        int okCalls;
    } cases[] = {
        {"Enter", [](QWidget* f, QWidget*) { QTest::keyClick(f, Qt::Key_Return); }, IDOK, 1},
        {"Escape", [](QWidget* f, QWidget*) { QTest::keyClick(f, Qt::Key_Escape); }, IDCANCEL, 0},
        {"Alt+F4", [](QWidget* f, QWidget*) { QTest::keyClick(f, Qt::Key_F4, Qt::AltModifier); }, IDCANCEL, 0},
        {"window manager close", [](QWidget*, QWidget* d) { d->close(); }, IDCANCEL, 0},
    };
    for (const Case& c : cases) {
        CTestDlg dlg(61001);
        INT_PTR r = RunModal(dlg, [&] {
            // Not a push button: Enter means the default command.
            SetFocus(::GetDlgItem(dlg.m_hWnd, 1004));
            QWidget* focus = WidgetOf(GetFocus());
            ASSERT_NE(focus, nullptr) << c.name;
            c.act(focus, WidgetOf(dlg.m_hWnd));
        });
        EXPECT_EQ(r, c.expected) << c.name;
        EXPECT_EQ(dlg.okCalls, c.okCalls) << c.name;
    }
}

// A multi-line edit wants Enter: without a default button (no IDOK control) it keeps it,
// and the dialog goes on; Esc it passes on.
TEST(Dialog, AMultiLineEditKeepsEnterWhereThereIsNoDefaultButton)
{
    CTestDlg dlg(61001);
    INT_PTR r = RunModal(dlg, [&] {
        HWND box = ::GetDlgItem(dlg.m_hWnd, 1007);
        SetFocus(box);
        QTest::keyClick(WidgetOf(box), Qt::Key_Return);
        QTest::keyClick(WidgetOf(box), Qt::Key_Escape);
    });
    // Both results are needed. Had Enter ended the dialog, okCalls would be 1 and the code IDOK;
    // IDCANCEL shows that the dialog was still running when Esc arrived.
    EXPECT_EQ(dlg.okCalls, 0);
    EXPECT_EQ(r, IDCANCEL);
}

TEST(Dialog, EnterOnAFocusedPushButtonClicksThatButton)
{
    CTestDlg dlg(61003);
    INT_PTR r = RunModal(dlg, [&] {
        HWND cancel = ::GetDlgItem(dlg.m_hWnd, IDCANCEL);
        SetFocus(cancel);
        QTest::keyClick(WidgetOf(cancel), Qt::Key_Return);
    });
    // Without the focus rule Enter would mean the default command and give IDOK, so IDCANCEL
    // proves that the focused button was the one clicked.
    EXPECT_EQ(r, IDCANCEL);
}

TEST(Dialog, TabAndShiftTabMoveAmongTabStops)
{
    CTestDlg dlg(61001);
    std::vector<int> ids;
    RunModal(dlg, [&] {
        // Records the focus before each Tab: 1011, 1004, 1007. The third Tab wraps to 1011, and
        // Shift+Tab from there wraps back to 1007. Leaving 1007 also shows that the multi-line
        // edit does not keep Tab for itself.
        for (int i = 0; i < 3; ++i) {
            ids.push_back(GetDlgCtrlID(GetFocus()));
            QTest::keyClick(WidgetOf(GetFocus()), Qt::Key_Tab);
        }
        ids.push_back(GetDlgCtrlID(GetFocus()));
        QTest::keyClick(WidgetOf(GetFocus()), Qt::Key_Backtab, Qt::ShiftModifier);
        ids.push_back(GetDlgCtrlID(GetFocus()));
        dlg.EndDialog(IDOK);
    });
    EXPECT_EQ(ids, (std::vector<int>{1011, 1004, 1007, 1011, 1007}));
}

// A dialog opened without a parent is owned by the application's main window, which
// it disables while it runs, and centred over it inside the work area. Without a main
// window it has no owner, though another dialog is active: it is centred in the work
// area and disables nothing.
TEST(Dialog, DialogWithoutAParentIsOwnedByTheMainWindowAndCentredOverIt)
{
    struct Case {
        const char* name;
        bool mainWindow;  // the outer dialog is the application's main window
        int ownerDx;      // outer dialog moved this far right of centre first
    } cases[] = {{"centred", true, 0}, {"near the edge", true, 10000}, {"no main window", false, 10000}};
    QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    for (const Case& c : cases) {
        CWinApp app;
        CTestDlg main(61001);
        app.m_pMainWnd = c.mainWindow ? &main : nullptr;
        QRect ownerRect, nestedRect;
        HWND mainWindow = nullptr, nestedOwner = nullptr;
        // Both start opposite to what the main-window cases expect, so a lambda that never ran
        // would fail the checks.
        BOOL ownerEnabledDuring = TRUE, ownerEnabledAfter = FALSE;
        INT_PTR nestedResult = 0;
        RunModal(main, [&] {
            if (c.ownerDx) {
                QRect r = RectOf(main.m_hWnd);
                // Leaves about a quarter of the owner inside the work area. With a right edge of
                // 1919 and a width of 400 the owner starts at 1819 and its centre is near 2018, so
                // a dialog centred over it would stick out and has to be pushed back.
                main.MoveWindow(work.right() - r.width() / 4, r.top(), r.width(), r.height());
            }
            ownerRect = RectOf(main.m_hWnd);
            // Kept for the owner check below, which runs after main has lost its handle.
            mainWindow = main.m_hWnd;
            // Built without a parent while the outer loop is still running, so its owner can come
            // only from the application's main window.
            CTestDlg nested(61002);
            nestedResult = RunModal(nested, [&] {
                nestedRect = RectOf(nested.m_hWnd);
                nestedOwner = ::GetWindow(nested.m_hWnd, GW_OWNER);
                ownerEnabledDuring = main.IsWindowEnabled();
                nested.EndDialog(5);
            });
            ownerEnabledAfter = main.IsWindowEnabled();
            main.EndDialog(IDOK);
        });
        EXPECT_EQ(nestedResult, 5) << c.name;
        EXPECT_EQ(nestedOwner, c.mainWindow ? mainWindow : nullptr) << c.name;
        EXPECT_EQ(ownerEnabledDuring, c.mainWindow ? FALSE : TRUE) << c.name;
        EXPECT_TRUE(ownerEnabledAfter) << c.name;
        EXPECT_TRUE(work.contains(nestedRect)) << c.name;
        // The owner's centre counts only when there is a main window and it was not moved. Without
        // one the work area's centre is expected, even though the outer dialog sits at the edge.
        QPoint centre = c.mainWindow && !c.ownerDx ? ownerRect.center() : work.center();
        if (c.mainWindow && c.ownerDx) {
            EXPECT_EQ(nestedRect.right(), work.right()) << c.name << ": moved just inside";
        } else {
            EXPECT_LE(std::abs(nestedRect.center().x() - centre.x()), 1) << c.name;
            EXPECT_LE(std::abs(nestedRect.center().y() - centre.y()), 1) << c.name;
        }
    }
}

// ---------------------------------------------------------------------------------
// The system menu.

QMenu* WaitForPopup(int ms)
{
    // Stays null if time runs out or if the active popup is not a QMenu; callers test for that.
    QMenu* menu = nullptr;
    WaitUntil(
        [&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu != nullptr;
        },
        ms);
    return menu;
}

TEST(SystemMenu, HoldsRestoreMoveMinimizeCloseThenWhatTheProgramAppends)
{
    CTestDlg dlg(61001);
    std::vector<UINT> ids;
    CString last;
    RunModal(dlg, [&] {
        CMenu* menu = dlg.GetSystemMenu(FALSE);
        ASSERT_NE(menu, nullptr);
        // Separators report id 0, which accounts for both zeros in the expected list: the menu's
        // own before SC_CLOSE, and this one before 16.
        menu->AppendMenu(MF_SEPARATOR);
        menu->AppendMenu(MF_STRING, 16, u"关于 MD5(&A)...");
        for (UINT i = 0; i < menu->GetMenuItemCount(); ++i)
            ids.push_back(menu->GetMenuItemID(static_cast<int>(i)));
        menu->GetMenuString(16, last, MF_BYCOMMAND);
        dlg.EndDialog(IDOK);
    });
    EXPECT_EQ(ids, (std::vector<UINT>{SC_RESTORE, SC_MOVE, SC_MINIMIZE, 0, SC_CLOSE, 0, 16}));
    EXPECT_EQ(last, u"关于 MD5(&A)...");
}

TEST(SystemMenu, NoSystemMenuWithoutWsSysmenuOrForAControl)
{
    CTestDlg dlg(61001);
    RunModal(dlg, [&] {
        EXPECT_EQ(GetSystemMenu(::GetDlgItem(dlg.m_hWnd, 1011), FALSE), nullptr);
        // The style is taken away from a live window, so the menu's existence must follow the
        // current style and not the one in the template.
        dlg.ModifyStyle(WS_SYSMENU, 0);
        EXPECT_EQ(GetSystemMenu(dlg.m_hWnd, FALSE), nullptr);
        dlg.EndDialog(IDOK);
    });
}

TEST(SystemMenu, OpensOnAltSpaceAndOnARightClickOnTheBackgroundOnly)
{
    struct Case {
        const char* name;
        bool onControl;
        bool keyboard;
        bool opens;
    } cases[] = {{"Alt+Space", false, true, true},
                 {"right click on the background", false, false, true},
                 {"right click on a button", true, false, false}};
    for (const Case& c : cases) {
        CTestDlg dlg(61001);
        bool opened = false;
        RunModal(dlg, [&] {
            dlg.GetSystemMenu(FALSE)->AppendMenu(MF_STRING, 16, u"About");
            // Queued before the menu is requested: if opening it blocks until it closes, only a
            // timer can still pick an entry.
            QTimer::singleShot(0, [&] {
                // Where no menu is expected the whole wait is spent, so it is kept short.
                QMenu* menu = WaitForPopup(c.opens ? 3000 : 300);
                opened = menu != nullptr;
                if (!menu) {
                    dlg.EndDialog(IDOK);
                    return;
                }
                // Finds the entry by the command id in the action's data, not by its text or
                // position.
                for (QAction* a : menu->actions())
                    if (a->data().toULongLong() == 16)
                        a->trigger();
                menu->close();
            });
            QWidget* d = WidgetOf(dlg.m_hWnd);
            if (c.keyboard) {
                QTest::keyClick(WidgetOf(GetFocus()), Qt::Key_Space, Qt::AltModifier);
            } else {
                QWidget* target = c.onControl ? WidgetOf(::GetDlgItem(dlg.m_hWnd, 1011)) : d;
                // The background point lies 3 pixels above the bottom edge. The lowest item, 1007,
                // ends at unit 41 + 50 = 91 of 100, so no control covers it.
                QPoint p = c.onControl ? QPoint(3, 3) : QPoint(5, d->height() - 3);
                QContextMenuEvent e(QContextMenuEvent::Mouse, p, target->mapToGlobal(p));
                QApplication::sendEvent(target, &e);
            }
            Pump(10);
            // The timer may have ended the dialog already, which leaves no handle here.
            if (dlg.m_hWnd)
                dlg.EndDialog(IDOK);
        });
        EXPECT_EQ(opened, c.opens) << c.name;
        if (c.opens) {
            ASSERT_FALSE(dlg.sysCommands.empty());
            EXPECT_EQ(dlg.sysCommands.back(), 16u) << c.name;
        }
    }
}

TEST(SystemMenu, DefaultCommandsMinimizeRestoreAndClose)
{
    CTestDlg dlg(61001);
    BOOL iconic = FALSE, restored = TRUE;
    INT_PTR r = RunModal(dlg, [&] {
        // Sent straight to the window, so each command passes through OnSysCommand before the call
        // returns; pumping then lets the window state change before it is read.
        dlg.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
        Pump(10);
        iconic = dlg.IsIconic();
        dlg.SendMessage(WM_SYSCOMMAND, SC_RESTORE);
        Pump(10);
        restored = !dlg.IsIconic();
        dlg.SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    });
    EXPECT_TRUE(iconic);
    EXPECT_TRUE(restored);
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_EQ(dlg.sysCommands, (std::vector<UINT>{SC_MINIMIZE, SC_RESTORE, SC_CLOSE}));
}

// ---------------------------------------------------------------------------------
// Moving by the background: WM_NCLBUTTONDOWN with HTCAPTION, moved by the layer where
// no window manager does it (offscreen).

TEST(Moving, PressOnTheBackgroundMovesTheWindowWithTheMousePressOnAControlDoesNot)
{
    struct Case {
        const char* name;
        int control;  // 0: the dialog's background
        QPoint delta;
    } cases[] = {{"background", 0, QPoint(40, 30)}, {"edit", 1007, QPoint(0, 0)}, {"button", 1011, QPoint(0, 0)}};
    for (const Case& c : cases) {
        CTestDlg dlg(61001);
        QPoint before, after;
        RunModal(dlg, [&] {
            QWidget* d = WidgetOf(dlg.m_hWnd);
            QWidget* target = c.control ? WidgetOf(::GetDlgItem(dlg.m_hWnd, c.control)) : d;
            QPoint local = c.control ? QPoint(3, 3) : QPoint(3, d->height() - 3);
            QPoint global = target->mapToGlobal(local);
            before = d->pos();
            QTest::mousePress(target, Qt::LeftButton, {}, local);
            // The press handler only posts the caption message, so it has to be handled before the
            // first mouse move or there would be no move in progress to follow.
            Pump(10);
            for (int step = 1; step <= 4; ++step) {
                QPoint g = global + QPoint(40, 30) * step / 4;
                // The local point is worked out again at each step because the window moves under
                // the pointer. A fixed local point would drift by the distance already moved.
                QTest::mouseMove(target, target->mapFromGlobal(g));
                Pump(5);
            }
            QPoint end = global + QPoint(40, 30);
            QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFromGlobal(end));
            Pump(10);
            after = d->pos();
            dlg.EndDialog(IDOK);
        });
        EXPECT_EQ(after - before, c.delta) << c.name;
    }
}

// ---------------------------------------------------------------------------------
// Drops from the desktop.

TEST(Drop, UriListArrivesByteExactAnywhereOnAWindowThatAcceptsFiles)
{
    struct Case {
        const char* name;
        int control;
    } cases[] = {{"on the dialog", 0}, {"on the result box", 1007}, {"on the path line", 1004}};
    for (const Case& c : cases) {
        CTestDlg dlg(61001);
        bool accepted = false;
        RunModal(dlg, [&] {
            QWidget* target = c.control ? WidgetOf(::GetDlgItem(dlg.m_hWnd, c.control)) : WidgetOf(dlg.m_hWnd);
            QMimeData mime;
            // Four lines, two names: the comment line and the http address are not files. The byte
            // FF is not valid UTF-8, so it survives only if the path is decoded as raw bytes,
            // while E4 B8 AD must become the single character U+4E2D.
            mime.setData(QStringLiteral("text/uri-list"),
                         "file:///tmp/a%FFb\r\n# comment\r\nfile:///tmp/%E4%B8%AD%20x.txt\r\nhttp://example.invalid/x\r\n");
            QPoint p(3, 3);
            QDragEnterEvent enter(p, Qt::CopyAction, &mime, Qt::LeftButton, {});
            // Sent to the control under the pointer, though the names are expected in the dialog's
            // handler, so controls must let the drop through to the dialog.
            QApplication::sendEvent(target, &enter);
            accepted = enter.isAccepted();
            QDropEvent drop(QPointF(p), Qt::CopyAction, &mime, Qt::LeftButton, {});
            QApplication::sendEvent(target, &drop);
            dlg.EndDialog(IDOK);
        });
        EXPECT_TRUE(accepted) << c.name;
        EXPECT_EQ(dlg.dropped, (std::vector<std::u16string>{Utf16FromNative("/tmp/a\xFF"
                                                                            "b"),
                                                            u"/tmp/\u4E2D x.txt"}))
            << c.name;
    }
}

TEST(Drop, RefusedByAWindowWithoutAcceptFiles)
{
    CTestDlg dlg(61003);
    // Starts true so that the false checked below has to come from the event.
    bool accepted = true;
    RunModal(dlg, [&] {
        QMimeData mime;
        mime.setData(QStringLiteral("text/uri-list"), "file:///tmp/x\r\n");
        QDragEnterEvent enter(QPoint(3, 3), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(WidgetOf(dlg.m_hWnd), &enter);
        accepted = enter.isAccepted();
        dlg.EndDialog(IDOK);
    });
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(dlg.dropped.empty());
}

}  // namespace
