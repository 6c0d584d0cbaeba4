// Message maps, Default(), reflection of colour and owner-draw requests, data
// exchange, and the owner-drawn button's message sequence.
#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_bridge_p.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/gdi_objects.h"
#include "user_test_util.h"

using testutil::Pump;
using testutil::RunModal;
using testutil::WidgetOf;

namespace {

// Numbers from WM_APP up are left to applications, so a result other than 0 for these messages
// comes from a handler in this file.
constexpr UINT WM_PROBE = WM_APP + 1;
constexpr UINT WM_BASE_ONLY = WM_APP + 2;
constexpr UINT WM_HELLO = WM_APP + 3;

// Handlers append here in the order they run. It outlives a single test, so a test that reads it
// clears it first.
std::vector<std::string> g_log;

// ---------------------------------------------------------------------------------
class CBaseDlg : public CDialog {
public:
    explicit CBaseDlg(UINT id) : CDialog(id) {}

protected:
    // The derived class answers the same message with 2, so the returned number tells which
    // handler ran.
    afx_msg LRESULT OnProbe(WPARAM, LPARAM) { return 1; }
    afx_msg LRESULT OnBaseOnly(WPARAM, LPARAM) { return 3; }
    DECLARE_MESSAGE_MAP()
};
// The second argument links this map to its base: a message with no entry here is looked up there
// next.
BEGIN_MESSAGE_MAP(CBaseDlg, CDialog)
    ON_MESSAGE(WM_PROBE, &CBaseDlg::OnProbe)
    ON_MESSAGE(WM_BASE_ONLY, &CBaseDlg::OnBaseOnly)
END_MESSAGE_MAP()

class CDerivedDlg : public CBaseDlg {
public:
    explicit CDerivedDlg(UINT id) : CBaseDlg(id) {}
    bool callDefault = true;

protected:
    // Not virtual, it merely hides the base function. That this one runs is decided by the order
    // in which the maps are searched.
    afx_msg LRESULT OnProbe(WPARAM, LPARAM) { return 2; }
    afx_msg LRESULT OnSetText(WPARAM, LPARAM)
    {
        g_log.push_back("settext");
        // Default() takes no arguments because it works on the message now being handled.
        // Returning TRUE without it reports success but leaves the text unset.
        return callDefault ? Default() : TRUE;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CDerivedDlg, CBaseDlg)
    ON_MESSAGE(WM_PROBE, &CDerivedDlg::OnProbe)
    ON_MESSAGE(WM_SETTEXT, &CDerivedDlg::OnSetText)
END_MESSAGE_MAP()

TEST(MessageMap, MostDerivedEntryWinsThenBasesThenDefault)
{
    CDerivedDlg dlg(61003);
    // The start value of -1 shows that the 0 expected for the unhandled message was really
    // returned.
    LRESULT probe = 0, baseOnly = 0, unhandled = -1;
    RunModal(dlg, [&] {
        probe = dlg.SendMessage(WM_PROBE);
        baseOnly = dlg.SendMessage(WM_BASE_ONLY);
        // Neither map has an entry for this number, so it falls through both classes to the
        // default processing.
        unhandled = dlg.SendMessage(WM_APP + 50);
        dlg.EndDialog(IDOK);
    });
    EXPECT_EQ(probe, 2);
    EXPECT_EQ(baseOnly, 3);
    EXPECT_EQ(unhandled, 0);
}

TEST(MessageMap, DefaultRunsTheClassProcessingOfTheCurrentMessage)
{
    struct Case {
        bool callDefault;
        const char16_t* expected;
    } cases[] = {{true, u"new title"}, {false, u""}};
    for (const Case& c : cases) {
        g_log.clear();
        CDerivedDlg dlg(61003);
        dlg.callDefault = c.callDefault;
        CString text;
        RunModal(dlg, [&] {
            dlg.SetWindowText(u"new title");
            dlg.GetWindowText(text);
            dlg.EndDialog(IDOK);
        });
        // The log covers the dialog's whole life, so creation may not send a WM_SETTEXT that
        // reaches the handler, and Default() may not come back through the map.
        EXPECT_EQ(g_log, std::vector<std::string>{"settext"});
        // Without Default() the caption stays empty, which shows that the handler alone decides
        // whether the text is stored.
        EXPECT_EQ(text, c.expected);
    }
}

// ---------------------------------------------------------------------------------
// Colour requests reflected to the control.
class CColorStatic : public CStatic {
public:
    CBrush brush;
    bool giveBrush = true;

protected:
    // Runs in the control for a request that was sent to its parent. A null brush means the
    // control declines, and the default colours are used.
    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor)
    {
        g_log.push_back("reflected " + std::to_string(nCtlColor));
        // This is set even when no brush is returned; the test then expects the system text
        // colour, so the default processing must overwrite it.
        pDC->SetTextColor(RGB(1, 2, 3));
        return giveBrush ? static_cast<HBRUSH>(brush) : nullptr;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CColorStatic, CStatic)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class CColorDlg : public CDialog {
public:
    CColorDlg() : CDialog(61003) {}
    CColorStatic m_static;

protected:
    // Ties m_static to control 3002 during the dialog's initialisation; from then on the control's
    // messages reach CColorStatic's map.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, 3002, m_static); }
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
    {
        g_log.push_back("parent");
        // The base call is what passes the request on to the control. Returning a brush without it
        // would leave CtlColor above uncalled.
        return CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CColorDlg, CDialog)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

TEST(Reflection, ColourRequestGoesToTheChildAndItsBrushIsUsed)
{
    for (bool giveBrush : {true, false}) {
        g_log.clear();
        CColorDlg dlg;
        // The brush exists before the window does, because the control may ask for it at its first
        // paint.
        dlg.m_static.brush.CreateSolidBrush(RGB(200, 10, 10));
        dlg.m_static.giveBrush = giveBrush;
        HBRUSH got = nullptr;
        COLORREF text = 0;
        QColor fill;
        std::vector<std::string> log;
        RunModal(dlg, [&] {
            // Cleared again because painting while the dialog opened may already have logged
            // colour requests.
            g_log.clear();
            // The single pixel is never drawn on; it only gives the request a device context whose
            // text colour can be read back.
            QImage scratch(1, 1, quillet::gdi::kSurfaceFormat);
            HDC hdc = quillet::gdi::CreateSurfaceDC(&scratch, QRect(0, 0, 1, 1));
            // The request is sent by hand to the parent, with the device context in WPARAM and the
            // control's window in LPARAM, as a control would send it.
            got = reinterpret_cast<HBRUSH>(dlg.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc),
                                                           reinterpret_cast<LPARAM>(dlg.m_static.m_hWnd)));
            // The text colour is part of the device context's state, so it has to be read before
            // DeleteDC.
            text = GetTextColor(hdc);
            DeleteDC(hdc);
            quillet::gdi::BrushColor(got, &fill);
            // Copied while the dialog is open, so that messages sent during closing cannot add to
            // it.
            log = g_log;
            dlg.EndDialog(IDOK);
        });
        // The parent comes first and the control second; 6 is the value of CTLCOLOR_STATIC.
        EXPECT_EQ(log, (std::vector<std::string>{"parent", "reflected 6"}));
        if (giveBrush) {
            EXPECT_EQ(got, static_cast<HBRUSH>(dlg.m_static.brush));
            EXPECT_EQ(text, RGB(1, 2, 3));
        } else {
            // The default processing: the dialog face colour and its text colour.
            EXPECT_EQ(text, GetSysColor(COLOR_WINDOWTEXT));
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(quillet::gdi::FromQColor(fill), GetSysColor(COLOR_BTNFACE));
        }
    }
}

TEST(Reflection, StaticPaintsWithTheReflectedBrush)
{
    g_log.clear();
    CColorDlg dlg;
    dlg.m_static.brush.CreateSolidBrush(RGB(0, 128, 255));
    QImage shot;
    RunModal(dlg, [&] {
        QWidget* w = WidgetOf(dlg.m_static.m_hWnd);
        // grab() makes the widget paint into an image, so the real paint path asks for the brush
        // and nothing is read from the screen.
        shot = w->grab().toImage();
        dlg.EndDialog(IDOK);
    });
    ASSERT_FALSE(shot.isNull());
    // A corner pixel shows the background fill and not the text.
    EXPECT_EQ(shot.pixelColor(shot.width() - 1, shot.height() - 1), QColor(0, 128, 255));
}

// ---------------------------------------------------------------------------------
// Data exchange: the member takes over the template's control; PreSubclassWindow runs
// attached but before the object receives the window's messages.
class CProbeButton : public CButton {
public:
    HWND seenInPreSubclass = nullptr;
    // Starts at -1 so that an answer of 0 can be told from a message that was never sent.
    LRESULT helloDuringPreSubclass = -1;
    std::vector<UINT> itemStates;
    // Set by a test before the dialog runs; PreTranslateMessage then turns each double click into
    // a press.
    bool rewriteDoubleClick = false;

    void PreSubclassWindow() override
    {
        seenInPreSubclass = m_hWnd;
        // m_hWnd is already valid, but the window's messages do not reach this object yet, so
        // OnHello does not run and the answer is 0, not 42.
        helloDuringPreSubclass = SendMessage(WM_HELLO);
        // The button type is a number in the low style bits, not a flag. Adding BS_OWNERDRAW
        // without removing anything works for a plain push button, whose type is 0.
        ModifyStyle(0, BS_OWNERDRAW, SWP_FRAMECHANGED);
        CButton::PreSubclassWindow();
    }
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        // Runs before dispatch, so after the change the map finds the WM_LBUTTONDOWN entry and
        // OnLButtonDblClk is not called.
        if (rewriteDoubleClick && pMsg->message == WM_LBUTTONDBLCLK)
            pMsg->message = WM_LBUTTONDOWN;
        return CButton::PreTranslateMessage(pMsg);
    }
    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override
    {
        g_log.push_back((lpDIS->itemState & ODS_SELECTED) ? "draw selected" : "draw");
        CBrush red(RGB(255, 0, 0));
        ::FillRect(lpDIS->hDC, &lpDIS->rcItem, red);
    }

protected:
    afx_msg LRESULT OnHello(WPARAM, LPARAM) { return 42; }
    afx_msg HBRUSH CtlColor(CDC*, UINT nCtlColor)
    {
        // The type is checked as well, so a request of the wrong kind appears in the log as
        // "ctlcolor ?".
        g_log.push_back(nCtlColor == CTLCOLOR_BTN ? "ctlcolor btn" : "ctlcolor ?");
        return nullptr;
    }
    afx_msg void OnLButtonDown(UINT, CPoint)
    {
        g_log.push_back("down");
        // The button's own press handling runs in Default(). Without it the button would not be
        // drawn selected or report a click.
        Default();
    }
    afx_msg void OnLButtonDblClk(UINT, CPoint)
    {
        g_log.push_back("dblclk");
        Default();
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CProbeButton, CButton)
    ON_MESSAGE(WM_HELLO, &CProbeButton::OnHello)
    ON_WM_CTLCOLOR_REFLECT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

class CButtonDlg : public CDialog {
public:
    CButtonDlg() : CDialog(61003) {}
    CProbeButton m_btn;
    int clicks = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, 3001, m_btn); }
    // Called for the notification that button 3001 sends its parent, so it counts completed clicks
    // and not presses.
    afx_msg void OnClicked()
    {
        ++clicks;
        g_log.push_back("clicked");
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CButtonDlg, CDialog)
    ON_BN_CLICKED(3001, &CButtonDlg::OnClicked)
END_MESSAGE_MAP()

TEST(DataExchange, ControlIsAttachedBeforePreSubclassWindowAndRoutedAfter)
{
    CButtonDlg dlg;
    LRESULT helloAfter = 0;
    DWORD style = 0;
    HWND item = nullptr;
    RunModal(dlg, [&] {
        // Looked up from the dialog and not from m_btn, which gives an independent handle to
        // compare with the one seen in PreSubclassWindow.
        item = ::GetDlgItem(dlg.m_hWnd, 3001);
        helloAfter = dlg.m_btn.SendMessage(WM_HELLO);
        style = dlg.m_btn.GetStyle();
        dlg.EndDialog(IDOK);
    });
    EXPECT_EQ(dlg.m_btn.seenInPreSubclass, item);
    EXPECT_EQ(dlg.m_btn.helloDuringPreSubclass, 0);  // not routed to the object yet
    EXPECT_EQ(helloAfter, 42);
    EXPECT_EQ(style & BS_TYPEMASK, BS_OWNERDRAW);
    EXPECT_EQ(dlg.m_btn.m_hWnd, nullptr);  // detached when the dialog was destroyed
}

TEST(OwnerDrawButton, ColourThenDrawItemSelectedWhilePressedClickOnRelease)
{
    g_log.clear();
    CButtonDlg dlg;
    QImage pressedShot;
    RunModal(dlg, [&] {
        QWidget* w = WidgetOf(dlg.m_btn.m_hWnd);
        // Lets the paints caused by opening finish before the log is cleared, so that it starts
        // with the press.
        Pump(20);
        g_log.clear();
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(5, 5));
        Pump(20);
        // Taken between press and release to catch the pressed look. grab() paints once more,
        // which adds entries to the log.
        pressedShot = w->grab().toImage();
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(5, 5));
        Pump(20);
        dlg.EndDialog(IDOK);
    });
    // Press: the button redraws selected (colour request first); release: drawn
    // again and then the click reaches the parent.
    std::vector<std::string> expected{"down", "ctlcolor btn", "draw selected", "ctlcolor btn", "draw", "clicked"};
    // Runs of colour requests shrink to one: "ctlcolor btn", "ctlcolor btn", "draw" becomes
    // "ctlcolor btn", "draw". Other repeated entries are kept.
    std::vector<std::string> got;
    for (const auto& e : g_log)
        if (got.empty() || e != "ctlcolor btn" || got.back() != "ctlcolor btn")
            got.push_back(e);
    // Extra repaints (exposure) may add complete colour+draw pairs; the order holds.
    auto pos = [&](size_t from, const std::string& what) {
        for (size_t i = from; i < got.size(); ++i)
            if (got[i] == what)
                return i;
        return got.size();
    };
    size_t down = pos(0, "down");
    size_t selected = pos(down, "draw selected");
    // Steps back from the selected draw to the nearest colour request. In the plain sequence down
    // is 0, the request 1, the selected draw 2, the redraw 4 and the click 5.
    size_t colourBefore = selected;
    while (colourBefore > down && got[colourBefore] != "ctlcolor btn")
        --colourBefore;
    // Whole strings are compared, so "draw selected" does not count as the redraw after the
    // release.
    size_t redraw = pos(selected, "draw");
    size_t clicked = pos(redraw, "clicked");
    EXPECT_LT(down, got.size());
    EXPECT_LT(colourBefore, selected) << "colour request before the draw";
    EXPECT_LT(selected, got.size());
    EXPECT_LT(redraw, got.size());
    EXPECT_LT(clicked, got.size());
    EXPECT_EQ(dlg.clicks, 1);
    ASSERT_FALSE(pressedShot.isNull());
    // DrawItem fills the whole item red, so a red pixel near the corner shows that the button's
    // look came from it.
    EXPECT_EQ(pressedShot.pixelColor(2, 2), QColor(255, 0, 0));
}

TEST(OwnerDrawButton, DoubleClickIsASecondPressAndClick)
{
    for (bool rewrite : {false, true}) {
        g_log.clear();
        CButtonDlg dlg;
        dlg.m_btn.rewriteDoubleClick = rewrite;
        RunModal(dlg, [&] {
            QWidget* w = WidgetOf(dlg.m_btn.m_hWnd);
            g_log.clear();
            // What the window system delivers for a double click.
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                      QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
                bool up = type == QEvent::MouseButtonRelease;
                // The last arguments are the button that changed and the buttons still held: a
                // release names the left button but leaves none down.
                QMouseEvent e(type, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                              up ? Qt::NoButton : Qt::LeftButton, {});
                // sendEvent returns after the event has been handled, so an event on the stack is
                // enough.
                QApplication::sendEvent(w, &e);
            }
            Pump(20);
            dlg.EndDialog(IDOK);
        });
        // Paint and click entries are dropped, since their number may vary with repaints and only
        // the order of presses matters here.
        std::vector<std::string> mouse;
        for (const auto& e : g_log)
            if (e == "down" || e == "dblclk")
                mouse.push_back(e);
        // A rewritten double click reaches the chain as a press.
        EXPECT_EQ(mouse, (rewrite ? std::vector<std::string>{"down", "down"}
                                  : std::vector<std::string>{"down", "dblclk"}));
        // Both variants give two clicks, so the button's default processing must treat a double
        // click as a new press.
        EXPECT_EQ(dlg.clicks, 2) << "rewrite " << rewrite;
    }
}

TEST(OwnerDrawButton, ReleaseOutsideDoesNotClick)
{
    CButtonDlg dlg;
    RunModal(dlg, [&] {
        QWidget* w = WidgetOf(dlg.m_btn.m_hWnd);
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(5, 5));
        // Moves 20 pixels past the right edge at the same height, so only the horizontal position
        // puts the release outside.
        QTest::mouseMove(w, QPoint(w->width() + 20, 5));
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(w->width() + 20, 5));
        Pump(10);
        dlg.EndDialog(IDOK);
    });
    EXPECT_EQ(dlg.clicks, 0);
}

}  // namespace
