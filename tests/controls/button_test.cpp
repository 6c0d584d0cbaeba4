// The image button on a real owner window (offscreen): its looks are checked in
// grabbed pixels against the background and the images, and its behaviour through
// mouse events.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>
#include <functional>

#include "controls/gdip_button.h"
#include "platform/gdi/gdi_bridge_p.h"
#include "platform/user/paint.h"
#include "tests/controls/button_host.h"

namespace {

constexpr int kWidth = 200, kHeight = 80;
const QRect kCloseRect(140, 0, 43, 18);    // 135/133/131, as the main window's close button
const QRect kEmblemRect(10, 20, 52, 50);   // 139 only, disabled, larger than its image
const QRect kLiveRect(80, 20, 52, 50);     // 139 only, enabled
const QRect kLateRect(140, 50, 43, 18);    // images loaded after the first paint

// The owner's background: every pixel different, so a shift or a wrong offset shows.
QRgb Background(int x, int y) { return qRgb(x, y * 3, 90); }

QImage Picture(int id)
{
    return QImage(QStringLiteral(":/quillet/PNG/%1").arg(id)).convertToFormat(QImage::Format_ARGB32);
}

double Over(double s, double a, double b) { return s * a / 255 + b * (255 - a) / 255; }
double Bright(double v) { return std::clamp(1.05 * v / 255 + 0.05, 0.0, 1.0) * 255; }

class CHostDlg : public CButtonHostDlg {
public:
    CHostDlg() : CButtonHostDlg(PaintedBackground(kWidth, kHeight, Background)) {}

    CGdipButton m_btnClose, m_btnEmblem, m_btnLive, m_btnLate;
    int m_nLiveClicks = 0;
    std::function<void(CHostDlg&)> m_script;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        CButtonHostDlg::DoDataExchange(pDX);
        DDX_Control(pDX, 1010, m_btnClose);
        DDX_Control(pDX, 1022, m_btnEmblem);
        DDX_Control(pDX, 1023, m_btnLive);
        DDX_Control(pDX, 1024, m_btnLate);
    }
    BOOL OnInitDialog() override
    {
        CButtonHostDlg::OnInitDialog();
        auto place = [](CWnd& w, QRect r) { w.MoveWindow(r.x(), r.y(), r.width(), r.height()); };
        place(m_btnClose, kCloseRect);
        place(m_btnEmblem, kEmblemRect);
        place(m_btnLive, kLiveRect);
        place(m_btnLate, kLateRect);
        m_btnClose.LoadStateImages(135, 133, 131);
        m_btnEmblem.LoadStateImages(139, 0, 0);
        m_btnLive.LoadStateImages(139, 0, 0);
        return TRUE;
    }
    void RunScript() override
    {
        if (m_script)
            m_script(*this);
    }
    afx_msg void OnClickedLive() { ++m_nLiveClicks; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHostDlg, CButtonHostDlg)
    ON_BN_CLICKED(1023, &CHostDlg::OnClickedLive)
END_MESSAGE_MAP()

// Hovering takes a timer (1 ms): waits until the button's pixels change, at most 2 s.
// A look that never comes shows in the caller's pixel checks, which then fail.
void WaitForNewLook(CHostDlg& dlg, QRect where, const QImage& before)
{
    (void)QTest::qWaitFor([&] { return Grab(dlg).copy(where) != before; }, 2000);
}

class ButtonTest : public testing::Test {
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

// The picture at `where` in the grab is `image` (offset by `shift`) blended over the
// owner's background through `channel`, and the background itself beyond the image.
void ExpectLook(const QImage& grab, QRect where, const QImage& image, QPoint shift, double (*channel)(double))
{
    int bad = 0;
    for (int y = 0; y < where.height(); ++y) {
        for (int x = 0; x < where.width(); ++x) {
            const QRgb bg = Background(where.x() + x, where.y() + y);
            const QPoint at(x - shift.x(), y - shift.y());
            double r = qRed(bg), g = qGreen(bg), b = qBlue(bg);
            if (image.rect().contains(at)) {
                const QRgb s = image.pixel(at);
                r = Over(channel(qRed(s)), qAlpha(s), r);
                g = Over(channel(qGreen(s)), qAlpha(s), g);
                b = Over(channel(qBlue(s)), qAlpha(s), b);
            }
            const QRgb got = grab.pixel(where.x() + x, where.y() + y);
            if (std::abs(qRed(got) - r) > 1 || std::abs(qGreen(got) - g) > 1 || std::abs(qBlue(got) - b) > 1) {
                if (++bad <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << got << ", expected "
                                  << std::dec << r << "," << g << "," << b;
            }
        }
    }
    EXPECT_EQ(bad, 0) << "pixels off by more than one unit";
}

double Same(double v) { return v; }

TEST_F(ButtonTest, NormalLooksAreTheImagesOverTheCapturedBackground)
{
    Run([](CHostDlg& dlg) {
        QImage grab = Grab(dlg);
        ExpectLook(grab, kCloseRect, Picture(135), QPoint(0, 0), Same);
        // Disabled: the normal picture in full colour; larger than its image: the
        // background beyond it.
        ExpectLook(grab, kEmblemRect, Picture(139), QPoint(0, 0), Same);
        ExpectLook(grab, kLiveRect, Picture(139), QPoint(0, 0), Same);
        // The close button's normal image is mostly transparent: mostly background.
        int plain = 0;
        for (int y = 0; y < kCloseRect.height(); ++y)
            for (int x = 0; x < kCloseRect.width(); ++x)
                plain += grab.pixel(kCloseRect.x() + x, kCloseRect.y() + y) ==
                         Background(kCloseRect.x() + x, kCloseRect.y() + y);
        EXPECT_GT(plain, kCloseRect.width() * kCloseRect.height() / 2);

        // The disabled button takes no mouse input: no hover, no pressed look.
        QWidget* emblem = Widget(dlg.m_btnEmblem.m_hWnd);
        QTest::mouseMove(emblem, QPoint(20, 20));
        QTest::qWait(30);
        QTest::mousePress(emblem, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        ExpectLook(Grab(dlg), kEmblemRect, Picture(139), QPoint(0, 0), Same);
        QTest::mouseRelease(emblem, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    });
}

TEST_F(ButtonTest, HoverBrightensAndPressShiftsWhenThereAreNoImagesForThem)
{
    Run([](CHostDlg& dlg) {
        QWidget* live = Widget(dlg.m_btnLive.m_hWnd);
        const QImage normal = Grab(dlg).copy(kLiveRect);
        QTest::mouseMove(live, QPoint(20, 20));
        WaitForNewLook(dlg, kLiveRect, normal);
        ExpectLook(Grab(dlg), kLiveRect, Picture(139), QPoint(0, 0), Bright);

        QTest::mousePress(live, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        // Held down: pressed wins over hover; the top row and left column are background.
        ExpectLook(Grab(dlg), kLiveRect, Picture(139), QPoint(1, 1), Same);
        QTest::mouseRelease(live, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        EXPECT_EQ(dlg.m_nLiveClicks, 1);
        ExpectLook(Grab(dlg), kLiveRect, Picture(139), QPoint(0, 0), Bright);

        // Leaving clears the hover look at once.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(live, &leave);
        ExpectLook(Grab(dlg), kLiveRect, Picture(139), QPoint(0, 0), Same);
    });
}

TEST_F(ButtonTest, HoverAndPressedImagesReplaceTheNormalFace)
{
    Run([](CHostDlg& dlg) {
        QWidget* close = Widget(dlg.m_btnClose.m_hWnd);
        const QImage normal = Grab(dlg).copy(kCloseRect);
        QTest::mouseMove(close, QPoint(5, 5));
        WaitForNewLook(dlg, kCloseRect, normal);
        ExpectLook(Grab(dlg), kCloseRect, Picture(133), QPoint(0, 0), Same);
        QTest::mousePress(close, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        ExpectLook(Grab(dlg), kCloseRect, Picture(131), QPoint(0, 0), Same);
        QTest::mouseRelease(close, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    });
}

TEST_F(ButtonTest, ADoubleClickGivesTwoClicks)
{
    Run([](CHostDlg& dlg) {
        QWidget* live = Widget(dlg.m_btnLive.m_hWnd);
        // As the platform delivers it: down, up, double click (the second down), up.
        QTest::mouseClick(live, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTest::mouseDClick(live, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTest::mouseRelease(live, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg.m_nLiveClicks, 2);
    });
}

// A colour request before the images are loaded composes nothing; the first one
// after composes, with the background as it is then; later ones change nothing, even
// when the owner's background has changed meanwhile.
TEST_F(ButtonTest, ComposingWaitsForTheImagesAndHappensOnce)
{
    Run([](CHostDlg& dlg) {
        Grab(dlg);  // the late button has painted (and asked for colours) without images
        dlg.m_btnLate.LoadStateImages(135, 133, 131);
        dlg.m_btnLate.Invalidate();
        QImage first = Grab(dlg);
        ExpectLook(first, kLateRect, Picture(135), QPoint(0, 0), Same);

        // Repaint the owner with another background: the buttons keep their copy.
        QImage other(kWidth, kHeight, quillet::gdi::kSurfaceFormat);
        other.fill(qRgb(255, 0, 255));
        dlg.SetBackground(other);
        dlg.Invalidate();
        dlg.m_btnLate.Invalidate();
        dlg.m_btnClose.Invalidate();
        QImage second = Grab(dlg);
        EXPECT_EQ(second.pixel(0, 0), qRgb(255, 0, 255));
        EXPECT_EQ(second.copy(kLateRect), first.copy(kLateRect));
        EXPECT_EQ(second.copy(kCloseRect), first.copy(kCloseRect));
    });
}

}  // namespace
