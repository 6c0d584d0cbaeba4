// The image button at the screen's scale (run once per scale: QT_SCALE_FACTOR 1, 1.25,
// 1.5 and 2). The owner paints a 1x picture of every-pixel-different colours, so a
// background captured one device pixel off shows at once.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "controls/gdip_button.h"
#include "platform/gdi/gdi_bridge_p.h"
#include "tests/controls/button_host.h"

namespace {

constexpr int kWidth = 150, kHeight = 60;
// Odd places, so that at 1.25x and 1.5x they fall between device pixels.
const QRect kPictureRect(13, 7, 43, 18);  // 135/133/131
const QRect kClearRect(61, 27, 43, 18);   // a fully transparent picture: invisible in every state
// 10 x 10 dialog units of the template's font, in the program's pixels.
constexpr int kDialogUnitsWidth = 18, kDialogUnitsHeight = 18;

QRgb Background(int x, int y) { return qRgb(x, y * 4, 90 + (x + y) % 7); }

class CHostDlg : public CButtonHostDlg {
public:
    CHostDlg() : CButtonHostDlg(PaintedBackground(kWidth, kHeight, Background)) {}

    CGdipButton m_btnPicture, m_btnClear;
    std::function<void(CHostDlg&)> m_script;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        CButtonHostDlg::DoDataExchange(pDX);
        DDX_Control(pDX, 1010, m_btnPicture);
        DDX_Control(pDX, 1023, m_btnClear);
    }
    BOOL OnInitDialog() override
    {
        CButtonHostDlg::OnInitDialog();
        auto place = [](CWnd& w, QRect r) { w.MoveWindow(r.x(), r.y(), r.width(), r.height()); };
        place(m_btnPicture, kPictureRect);
        place(m_btnClear, kClearRect);
        GetDlgItem(1022)->ShowWindow(SW_HIDE);
        GetDlgItem(1024)->ShowWindow(SW_HIDE);
        m_btnPicture.LoadStateImages(135, 133, 131);
        m_btnClear.LoadStateImages(60010, 0, 0);
        return TRUE;
    }
    void RunScript() override
    {
        if (m_script)
            m_script(*this);
    }
};

qreal Scale() { return std::atof(std::getenv("QT_SCALE_FACTOR") ? std::getenv("QT_SCALE_FACTOR") : "1"); }

// The number of device pixels of `device` where the two grabs differ by more than
// one unit in a channel.
int Differences(const QImage& a, const QImage& b, const QRect& device)
{
    int bad = 0;
    for (int y = device.top(); y <= device.bottom(); ++y)
        for (int x = device.left(); x <= device.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            bad += std::abs(qRed(p) - qRed(q)) > 1 || std::abs(qGreen(p) - qGreen(q)) > 1 ||
                   std::abs(qBlue(p) - qBlue(q)) > 1;
        }
    return bad;
}

class ButtonScaleTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
    }
    static void TearDownTestSuite() { Gdiplus::GdiplusShutdown(token); }
    void Run(std::function<void(CHostDlg&)> script)
    {
        CHostDlg dlg;
        dlg.m_script = std::move(script);
        ASSERT_EQ(dlg.DoModal(), 0);
    }
    static inline ULONG_PTR token = 0;
};

TEST_F(ButtonScaleTest, RunsAtTheScaleAsked)
{
    Run([](CHostDlg& dlg) { EXPECT_EQ(Widget(dlg.m_hWnd)->devicePixelRatioF(), Scale()); });
}

// The program's units do not change with the screen's scale.
TEST_F(ButtonScaleTest, TheProgramSeesTheSameLogicalSizesAtEveryScale)
{
    Run([](CHostDlg& dlg) {
        CRect rc;
        dlg.m_btnPicture.GetClientRect(rc);
        EXPECT_EQ(rc, CRect(0, 0, 43, 18));
        dlg.GetClientRect(rc);
        EXPECT_EQ(rc, CRect(0, 0, kWidth, kHeight));
        // A control the template places at 10 x 10 dialog units.
        dlg.GetDlgItem(1024)->GetClientRect(rc);
        EXPECT_EQ(rc.Width(), kDialogUnitsWidth);
        EXPECT_EQ(rc.Height(), kDialogUnitsHeight);
        CClientDC dc(&dlg);
        EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 96);
        EXPECT_EQ(dc.GetDeviceCaps(HORZRES), kWidth);
        CBitmap bmp;
        bmp.CreateCompatibleBitmap(&dc, 43, 18);
        BITMAP bm{};
        bmp.GetObject(sizeof(bm), &bm);
        EXPECT_EQ(bm.bmWidth, 43);
        EXPECT_EQ(bm.bmHeight, 18);
    });
}

// The captured background lines up with the owner's painting to the device pixel: a
// button with a clear picture cannot be seen, normal, hovered or pressed.
TEST_F(ButtonScaleTest, CapturedBackgroundLinesUpWithThePanelInEveryState)
{
    Run([](CHostDlg& dlg) {
        const qreal scale = Scale();
        QWidget* clear = Widget(dlg.m_btnClear.m_hWnd);
        const QImage normal = Grab(dlg);
        dlg.m_btnClear.SendMessage(WM_MOUSEHOVER, 0, 0);
        const QImage hover = Grab(dlg);
        QTest::mousePress(clear, Qt::LeftButton, Qt::NoModifier, QPoint(20, 9));
        const QImage pressed = Grab(dlg);
        QTest::mouseRelease(clear, Qt::LeftButton, Qt::NoModifier, QPoint(20, 9));
        dlg.m_btnClear.ShowWindow(SW_HIDE);
        const QImage panel = Grab(dlg);
        // The button's place and a pixel around it.
        const QRect device = quillet::gdi::DeviceRect(kClearRect.adjusted(-1, -1, 1, 1), scale) & panel.rect();
        EXPECT_EQ(Differences(normal, panel, device), 0) << "normal";
        EXPECT_EQ(Differences(hover, panel, device), 0) << "hover";
        EXPECT_EQ(Differences(pressed, panel, device), 0) << "pressed";
    });
}

// Where a picture was drawn for the scale, the button shows that picture over the
// panel, pixel for pixel: it is as sharp as the screen.
TEST_F(ButtonScaleTest, PictureComesFromTheOneDrawnForTheScale)
{
    const qreal scale = Scale();
    const QString name = scale == 1.0 ? QStringLiteral("135")
                         : scale == 1.5 ? QStringLiteral("135@1.5x")
                         : scale == 2.0 ? QStringLiteral("135@2x")
                                        : QString();
    if (name.isEmpty())
        GTEST_SKIP() << "no picture is drawn for " << scale << "x; a nearby one is resized";
    const QImage picture = QImage(QStringLiteral(":/quillet/PNG/") + name).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(picture.size(), quillet::gdi::DeviceSize(QSize(43, 18), scale));
    Run([&](CHostDlg& dlg) {
        const QImage shown = Grab(dlg);
        dlg.m_btnPicture.ShowWindow(SW_HIDE);
        const QImage panel = Grab(dlg);
        const QRect device = quillet::gdi::DeviceRect(kPictureRect, scale);
        int bad = 0;
        for (int y = 0; y < device.height(); ++y)
            for (int x = 0; x < device.width(); ++x) {
                const QRgb s = picture.pixel(x, y), bg = panel.pixel(device.x() + x, device.y() + y);
                const QRgb got = shown.pixel(device.x() + x, device.y() + y);
                auto over = [&](int sc, int bc) { return (sc * qAlpha(s) + bc * (255 - qAlpha(s))) / 255.0; };
                bad += std::abs(qRed(got) - over(qRed(s), qRed(bg))) > 1.5 ||
                       std::abs(qGreen(got) - over(qGreen(s), qGreen(bg))) > 1.5 ||
                       std::abs(qBlue(got) - over(qBlue(s), qBlue(bg))) > 1.5;
            }
        EXPECT_EQ(bad, 0);
    });
}

}  // namespace
