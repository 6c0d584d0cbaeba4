// The progress bar's messages and painting; who gets a click on a static or a
// disabled control.
#include <gtest/gtest.h>

#include <QtGui/QAccessible>
#include <QtGui/QWindow>
#include <QtTest/QTest>

#include "platform/gdi/gdi_bridge_p.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"
#include "platform/user/dialog_p.h"
#include "platform/user/window_class_p.h"
#include "user_test_util.h"

using testutil::Pump;
using testutil::RunModal;
using testutil::WidgetOf;

namespace {

// Checks controls from the outside, through the values their messages return, the pixels they
// paint, the clicks that reach the dialog and the names a screen reader gets. The fixture creates
// a dialog before each of its tests, keeps its handle and the progress bar's, and destroys the
// dialog afterwards; the accessibility tests inherit it and add or change controls on that dialog.
// The click test stands apart: it runs a modal dialog of its own for each case and reads that
// object's counters after the loop has ended.
class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dlg = testutil::CreateTestDialog();
        ASSERT_NE(dlg, nullptr);
        bar = ::GetDlgItem(dlg, 1002);
    }
    void TearDown() override
    {
        DestroyWindow(dlg);
        // Handles events left over from the destroyed dialog here, not in the next test.
        Pump();
    }
    HWND dlg = nullptr, bar = nullptr;
};

TEST_F(ProgressTest, MessagesReturnThePreviousValuesAndClampThePosition)
{
    // The steps share one bar, so their order matters: a setter returns the value before it.
    // Setting 5000 returns 1000 from the step before, and only the next PBM_GETPOS shows the clamp
    // to 1000. The range 10..20 then pulls the position down to 20, and setting 0 lifts it to 10.
    struct Step {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT expected;
    } steps[] = {
        {PBM_GETPOS, 0, 0, 0},
        {PBM_SETRANGE, 0, MAKELPARAM(0, 1000), MAKELONG(0, 100)},  // previous range 0..100
        {PBM_SETPOS, 500, 0, 0},
        {PBM_SETPOS, 1000, 0, 500},
        {PBM_SETPOS, 5000, 0, 1000},  // clamped to the range
        {PBM_GETPOS, 0, 0, 1000},
        {PBM_SETBKCOLOR, 0, static_cast<LPARAM>(RGB(248, 251, 254)), static_cast<LRESULT>(CLR_DEFAULT)},
        {PBM_SETBKCOLOR, 0, static_cast<LPARAM>(RGB(1, 2, 3)), static_cast<LRESULT>(RGB(248, 251, 254))},
        {PBM_SETRANGE32, 10, 20, MAKELONG(0, 1000)},
        {PBM_GETPOS, 0, 0, 20},  // the position followed the smaller range
        {PBM_SETPOS, 0, 0, 20},
        {PBM_GETPOS, 0, 0, 10},
        {PBM_GETRANGE, TRUE, 0, 10},
        {PBM_GETRANGE, FALSE, 0, 20},
    };
    int i = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(SendMessageW(bar, s.msg, s.wParam, s.lParam), s.expected) << "step " << i;
        ++i;
    }
    CProgressCtrl ctrl;
    ctrl.Attach(bar);
    int lo = 0, hi = 0;
    ctrl.GetRange(lo, hi);
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 20);
    // Gives the handle back before the wrapper goes out of scope, so the bar stays with the dialog
    // that TearDown destroys.
    ctrl.Detach();
}

TEST_F(ProgressTest, PaintsBackgroundBarAndBorder)
{
    ShowWindow(dlg, SW_SHOW);
    SendMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 1000));
    SendMessageW(bar, PBM_SETBKCOLOR, 0, static_cast<LPARAM>(RGB(248, 251, 254)));
    SendMessageW(bar, PBM_SETPOS, 250, 0);
    QWidget* w = WidgetOf(bar);
    // Tall enough to see the fill between the borders.
    w->resize(w->width(), 10);
    Pump(10);
    QImage shot = w->grab().toImage();
    // Leaves out the one-pixel border on each side. At a width of 202 the inner width is 200 and
    // filled is 1 + 50 = 51, so columns 1 to 50 are bar and the background starts at 51.
    int inner = w->width() - 2;
    int filled = 1 + inner * 250 / 1000;
    QColor highlight = quillet::gdi::ToQColor(GetSysColor(COLOR_HIGHLIGHT));
    // Sampled two pixels to either side of the boundary, so a rounding difference of one pixel
    // does not matter.
    EXPECT_EQ(shot.pixelColor(filled - 2, 5), highlight);
    EXPECT_EQ(shot.pixelColor(filled + 2, 5), QColor(248, 251, 254));
    EXPECT_EQ(shot.pixelColor(0, 5), quillet::gdi::ToQColor(GetSysColor(COLOR_WINDOWFRAME)));  // WS_BORDER
}

// ---------------------------------------------------------------------------------
class CClickDlg : public CDialog {
public:
    CClickDlg() : CDialog(61003) {}
    int backgroundPresses = 0;
    int staticClicks = 0;

protected:
    // Counts only presses that no control kept for itself.
    afx_msg void OnLButtonDown(UINT, CPoint) { ++backgroundPresses; }
    afx_msg void OnStaticClicked() { ++staticClicks; }
    DECLARE_MESSAGE_MAP()
};
// A click on the static arrives as a notification to its parent, matched here by control id 3002.
BEGIN_MESSAGE_MAP(CClickDlg, CDialog)
    ON_WM_LBUTTONDOWN()
    ON_STN_CLICKED(3002, &CClickDlg::OnStaticClicked)
END_MESSAGE_MAP()

TEST(Clicks, StaticTakesClicksOnlyWithSsNotifyAndDisabledControlsPassThem)
{
    struct Case {
        const char* name;
        int id;
        // Style bits changed on the live control before the click. Removing SS_NOTIFY turns the
        // expected counts from 0 and 1 into 1 and 0, as the press falls through to the dialog; the
        // enabled button keeps its press, so both stay 0.
        DWORD remove, add;
        int background, statics;
    } cases[] = {
        {"static with SS_NOTIFY", 3002, 0, 0, 0, 1},
        {"static without SS_NOTIFY", 3002, SS_NOTIFY, 0, 1, 0},
        {"disabled button", 3001, 0, WS_DISABLED, 1, 0},
        {"enabled button", 3001, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CClickDlg dlg;
        RunModal(dlg, [&] {
            CWnd* item = dlg.GetDlgItem(c.id);
            item->ModifyStyle(c.remove, c.add);
            QWidget* d = WidgetOf(dlg.m_hWnd);
            QWidget* w = WidgetOf(item->m_hWnd);
            // Translated into the dialog's coordinates because the click goes to the top-level
            // window. Clicking the control's widget directly would bypass the choice of receiver
            // that is being tested.
            QPoint at = w->mapTo(d, QPoint(2, 2));
            // Delivered as the window system would: at a point of the dialog window.
            QTest::mouseClick(d->windowHandle(), Qt::LeftButton, {}, at);
            Pump(10);
            dlg.EndDialog(IDOK);
        });
        EXPECT_EQ(dlg.backgroundPresses, c.background) << c.name;
        EXPECT_EQ(dlg.staticClicks, c.statics) << c.name;
    }
}

// ---------------------------------------------------------------------------------
// What a screen reader reads of the controls.

class AccessibleNames : public ProgressTest {
protected:
    static QString NameOf(HWND h) { return QAccessible::queryAccessibleInterface(WidgetOf(h))->text(QAccessible::Name); }
};

TEST_F(AccessibleNames, AreTheTextWithoutItsMnemonicMarker)
{
    // A single marker disappears, even at the end of the text, and a doubled one becomes one
    // literal character. SS_NOPREFIX keeps the text as it is, and an owner-drawn button still
    // takes its name from its text.
    struct Case {
        const char16_t* className;
        const char16_t* text;
        DWORD style;
        const char* name;
    } cases[] = {
        {u"Static", u"&Name:", SS_LEFT, "Name:"},
        {u"Static", u"Salt && pepper", SS_LEFT, "Salt & pepper"},
        {u"Static", u"&Name:", SS_NOPREFIX, "&Name:"},
        {u"Static", u"end&", SS_LEFT, "end"},
        {u"Button", u"&OK", BS_PUSHBUTTON, "OK"},
        {u"Button", u"Save &as", BS_OWNERDRAW, "Save as"},
    };
    int id = 5000;
    for (const Case& c : cases) {
        // These are children of the fixture's dialog, each with an id of its own from 5001 up, and
        // they are destroyed together with it.
        HWND h = quillet::user::CreateControl(c.className, c.text, WS_CHILD | WS_VISIBLE | c.style, 0,
                                              QRect(0, 60, 30, 10), dlg, ++id);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(NameOf(h), QString::fromUtf8(c.name)) << QString::fromUtf16(c.text).toStdString();
    }
}

// An edit takes its name from the static before it on its line, and follows it when
// that text changes; an edit with no static beside it stays unnamed.
TEST_F(AccessibleNames, AnEditIsNamedByTheStaticBeforeItOnItsLine)
{
    HWND line = ::GetDlgItem(dlg, 1004), box = ::GetDlgItem(dlg, 1007);
    EXPECT_EQ(NameOf(line), "Label");
    EXPECT_EQ(NameOf(box), "");
    // Only the static's text changes and the edit is not touched, so a name stored when the edit
    // was created would fail the next check. The marker has to be stripped here too.
    SetWindowTextW(::GetDlgItem(dlg, 1012), u"&Path:");
    EXPECT_EQ(NameOf(line), "Path:");
}

}  // namespace
