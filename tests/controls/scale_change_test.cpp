// A window that moves to a screen of another scale (two offscreen screens, 1x and 2x):
// its surface follows and it still paints right.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

#include "controls/gdip_button.h"
#include "platform/gdi/gdi_bridge_p.h"
#include "platform/user/registry_p.h"
#include "tests/controls/button_host.h"

namespace {

constexpr int kWidth = 150, kHeight = 60;
// The pixel (70,30) probed below lies inside this rectangle, so seeing the background there shows
// that the button itself is not visible.
const QRect kClearRect(61, 27, 43, 18);

// Red grows with x and green with y, up to 149 and 59 * 4 = 236, so neither wraps and no two
// positions share a colour. A pixel painted in the wrong place therefore never matches.
QRgb Background(int x, int y) { return qRgb(x, y * 4, 90 + (x + y) % 7); }

class CHostDlg : public CButtonHostDlg {
public:
    CHostDlg() : CButtonHostDlg(PaintedBackground(kWidth, kHeight, Background)) {}
    CGdipButton m_btnClear;
    // Must be set before the dialog runs, because RunScript calls it without a null check. A plain
    // function pointer takes only lambdas without captures.
    void (*m_script)(CHostDlg&) = nullptr;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        CButtonHostDlg::DoDataExchange(pDX);
        DDX_Control(pDX, 1023, m_btnClear);
    }
    BOOL OnInitDialog() override
    {
        CButtonHostDlg::OnInitDialog();
        m_btnClear.MoveWindow(kClearRect.x(), kClearRect.y(), kClearRect.width(), kClearRect.height());
        // Hidden so that these controls do not cover the background, which is compared over the
        // whole client area.
        for (int id : {1010, 1022, 1024})
            GetDlgItem(id)->ShowWindow(SW_HIDE);
        m_btnClear.LoadStateImages(60010, 0, 0);
        return TRUE;
    }
    void RunScript() override { m_script(*this); }
};

TEST(ScaleChange, SurfaceFollowsTheWindowToAScreenOfAnotherScale)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "needs the two-screen offscreen configuration";
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
    CHostDlg dlg;
    // A failed ASSERT in here leaves only the script; the test goes on to the checks after
    // DoModal.
    dlg.m_script = [](CHostDlg& d) {
        QWidget* w = Widget(d.m_hWnd);
        const QImage before = Grab(d);
        ASSERT_EQ(before.size(), QSize(kWidth, kHeight));
        EXPECT_EQ(before.pixel(70, 30), Background(70, 30));

        w->windowHandle()->setScreen(QGuiApplication::screens().at(1));
        // Lets the events caused by the move be handled before the scale and the surface are
        // examined.
        QCoreApplication::processEvents();
        ASSERT_EQ(w->devicePixelRatioF(), 2.0);
        const QImage after = Grab(d);
        ASSERT_EQ(after.size(), QSize(2 * kWidth, 2 * kHeight));
        EXPECT_EQ(quillet::user::Lookup(d.m_hWnd)->surface.devicePixelRatio(), 2.0);
        EXPECT_EQ(quillet::user::Lookup(d.m_hWnd)->surface.size(), QSize(2 * kWidth, 2 * kHeight));
        // The 1x background enlarged, every pixel in its place, the clear button
        // (whose looks were made at 1x) still unseen; the program's sizes unchanged.
        int bad = 0;
        // Each background pixel must fill a 2 x 2 block: (140,60) to (141,61) all halve to
        // (70,30). Exact equality also rules out smoothing between neighbours.
        for (int y = 0; y < 2 * kHeight; ++y)
            for (int x = 0; x < 2 * kWidth; ++x)
                bad += after.pixel(x, y) != Background(x / 2, y / 2);
        EXPECT_EQ(bad, 0);
        CRect rc;
        d.GetClientRect(rc);
        EXPECT_EQ(rc, CRect(0, 0, kWidth, kHeight));

        // And back.
        w->windowHandle()->setScreen(QGuiApplication::screens().at(0));
        QCoreApplication::processEvents();
        EXPECT_EQ(Grab(d).pixel(70, 30), Background(70, 30));
        EXPECT_EQ(quillet::user::Lookup(d.m_hWnd)->surface.devicePixelRatio(), 1.0);
    };
    EXPECT_EQ(dlg.DoModal(), 0);
    Gdiplus::GdiplusShutdown(token);
}

}  // namespace
