// Drawing at device scale: contexts on images of 1.25x, 1.5x and 2x. The program's
// units stay logical; the pixels are the device's.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtGui/QImage>

#include <cmath>

#include "platform/gdi/gdi_bridge_p.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/kernel/global_memory.h"
#include "platform/mfc/app.h"
#include "platform/mfc/gdi_objects.h"
#include "platform/user/paint.h"
#include "platform/user/resource.h"
#include "tools/flat_blocks.h"

using quillet::gdi::CreateSurfaceDC;
using quillet::gdi::kSurfaceFormat;

namespace {

// A window surface of `logical` size at `scale`, as the window layer makes them.
QImage Surface(QSize logical, qreal scale, QRgb fill = qRgba(0, 0, 0, 0))
{
    QImage img(quillet::gdi::DeviceSize(logical, scale), kSurfaceFormat);
    img.setDevicePixelRatio(scale);
    img.fill(fill);
    return img;
}

class ScaleTest : public testing::TestWithParam<qreal> {};

// Bands one logical unit wide and wider, side by side, filled left to right and again
// right to left: where two bands shared a device pixel the order would show, and a
// pixel no band covers stays clear.
TEST_P(ScaleTest, AdjacentFillsTileWithNoGapAndNoOverlap)
{
    const qreal scale = GetParam();
    const int widths[] = {1, 1, 2, 1, 3, 1, 1, 5, 2, 1, 1, 7};
    int total = 0;
    for (int w : widths)
        total += w;
    auto fill = [&](bool leftToRight) {
        QImage surface = Surface(QSize(total, 3), scale);
        HDC dc = CreateSurfaceDC(&surface, QRect(0, 0, total, 3));
        const int n = static_cast<int>(std::size(widths));
        std::vector<RECT> rects;
        for (int i = 0, x = 0; i < n; x += widths[i], ++i)
            rects.push_back(RECT{x, 0, x + widths[i], 3});
        for (int k = 0; k < n; ++k) {
            int i = leftToRight ? k : n - 1 - k;
            HBRUSH brush = CreateSolidBrush(RGB(20 * i, 255 - 20 * i, 100));
            FillRect(dc, &rects[static_cast<size_t>(i)], brush);
            DeleteObject(brush);
        }
        DeleteDC(dc);
        return surface;
    };
    const QImage a = fill(true);
    const QImage b = fill(false);
    EXPECT_EQ(a, b) << "bands overlap at scale " << scale;
    const int right = quillet::gdi::ToDevice(total, scale);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < right; ++x)
            ASSERT_EQ(qAlpha(a.pixel(x, y)), 255) << "gap at device pixel " << x << " at scale " << scale;
}

// The background picture is made at 1x; stretched over a window of a higher scale it
// is enlarged by the nearest pixel, so its first and last rows keep their colours
// exactly and no row is a blend of two.
TEST_P(ScaleTest, OneXBitmapStretchedOntoAScaledSurfaceKeepsItsColours)
{
    const qreal scale = GetParam();
    QImage picture(4, 16, kSurfaceFormat);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 4; ++x)
            picture.setPixel(x, y, qRgb(10 * y, 200 - 10 * y, 50));
    HBITMAP bmp = quillet::gdi::CreateBitmapFromImage(picture);
    QImage surface = Surface(QSize(30, 37), scale);
    HDC window = CreateSurfaceDC(&surface, QRect(0, 0, 30, 37));
    HDC mem = CreateCompatibleDC(window);
    HGDIOBJ old = SelectObject(mem, bmp);
    ASSERT_TRUE(StretchBlt(window, 0, 0, 30, 37, mem, 0, 0, 4, 16, SRCCOPY));
    EXPECT_EQ(surface.pixel(0, 0), qRgb(0, 200, 50));
    // The logical area ends at a device edge; a partial pixel beyond it is not its own.
    const int right = quillet::gdi::ToDevice(30, scale), bottom = quillet::gdi::ToDevice(37, scale);
    EXPECT_EQ(surface.pixel(right - 1, bottom - 1), qRgb(150, 50, 50));
    for (int y = 0; y < bottom; ++y) {
        const QRgb c = surface.pixel(0, y);
        EXPECT_EQ(qRed(c) % 10, 0) << "row " << y << " is a blend";
        EXPECT_EQ(qRed(c) + qGreen(c), 200) << "row " << y << " is a blend";
    }
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteDC(window);
    DeleteObject(bmp);
}

// What the program sees stays logical at every scale; a memory context and a
// compatible bitmap take the scale of the context they come from, so a copy between
// them is exact, device pixel for device pixel.
TEST_P(ScaleTest, LogicalSizesAndExactCopiesBetweenContextsOfOneScale)
{
    const qreal scale = GetParam();
    QImage surface = Surface(QSize(50, 20), scale);
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x)
            surface.setPixel(x, y, qRgb(x * 2, y * 5, 9));
    HDC window = CreateSurfaceDC(&surface, QRect(0, 0, 50, 20));
    EXPECT_EQ(GetDeviceCaps(window, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(window, HORZRES), 50);
    EXPECT_EQ(GetDeviceCaps(window, VERTRES), 20);
    RECT clip{};
    GetClipBox(window, &clip);
    EXPECT_EQ(clip.right, 50);
    EXPECT_EQ(clip.bottom, 20);

    HDC mem = CreateCompatibleDC(window);
    HBITMAP bmp = CreateCompatibleBitmap(window, 13, 7);
    BITMAP bm{};
    ASSERT_EQ(GetObjectW(bmp, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
    EXPECT_EQ(bm.bmWidth, 13);
    EXPECT_EQ(bm.bmHeight, 7);
    const QImage* pixels = quillet::gdi::BitmapImage(bmp);
    EXPECT_EQ(pixels->size(), quillet::gdi::DeviceSize(QSize(13, 7), scale));
    EXPECT_EQ(pixels->devicePixelRatio(), scale);

    HGDIOBJ old = SelectObject(mem, bmp);
    EXPECT_EQ(GetDeviceCaps(mem, HORZRES), 13);
    ASSERT_TRUE(BitBlt(mem, 0, 0, 13, 7, window, 11, 5, SRCCOPY));
    const int x0 = quillet::gdi::ToDevice(11, scale), y0 = quillet::gdi::ToDevice(5, scale);
    const QRect filled = quillet::gdi::DeviceRect(QRect(0, 0, 13, 7), scale);
    for (int y = 0; y < filled.height(); ++y)
        for (int x = 0; x < filled.width(); ++x)
            ASSERT_EQ(pixels->pixel(x, y), surface.pixel(x0 + x, y0 + y)) << x << "," << y;
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
    DeleteDC(window);
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaleTest, testing::Values(1.25, 1.5, 2.0, 3.0));

// Text on a 2x surface is rasterised at the device size: its glyph edges are not
// doubled pixels. Its layout is the same as at 1x in logical units.
TEST(ScaledText, DrawnAtDeviceResolutionAndMeasuredTheSame)
{
    const char16_t text[] = u"MD5 V1.1 文件路径：";
    RECT at1{0, 0, 0, 0}, at2{0, 0, 0, 0};
    QImage one = Surface(QSize(200, 30), 1.0, qRgb(255, 255, 255));
    QImage two = Surface(QSize(200, 30), 2.0, qRgb(255, 255, 255));
    for (auto [image, calc] : {std::pair{&one, &at1}, std::pair{&two, &at2}}) {
        CDC dc;
        dc.Attach(CreateSurfaceDC(image, QRect(0, 0, 200, 30)));
        LOGFONT lf{};
        lf.lfHeight = -12;
        CFont font;
        font.CreateFontIndirect(&lf);
        CFont* prev = dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
        DrawTextW(dc.m_hDC, text, -1, calc, DT_CALCRECT | DT_SINGLELINE);
        RECT box{2, 2, 198, 28};
        DrawTextW(dc.m_hDC, text, -1, &box, DT_SINGLELINE);
        dc.SelectObject(prev);
    }
    EXPECT_EQ(at1.right, at2.right);
    EXPECT_EQ(at1.bottom, at2.bottom);
    EXPECT_GT(at1.right, 0);
    // The 2x text itself: most edge blocks mix colours. A doubled 1x rendering would
    // give exactly 1.
    EXPECT_LT(quillet::tools::MeasureFlatBlocks(two).Share(), 0.6);
    EXPECT_GT(quillet::tools::MeasureFlatBlocks(two).edges, 50);
    // ... and it covers the same place: enlarging the 1x text lands within a pixel.
    QRect ink1, ink2;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x)
            if (one.pixel(x, y) != qRgb(255, 255, 255))
                ink1 |= QRect(x * 2, y * 2, 2, 2);
    for (int y = 0; y < two.height(); ++y)
        for (int x = 0; x < two.width(); ++x)
            if (two.pixel(x, y) != qRgb(255, 255, 255))
                ink2 |= QRect(x, y, 1, 1);
    EXPECT_NEAR(ink1.left(), ink2.left(), 2);
    EXPECT_NEAR(ink1.right(), ink2.right(), 4);
}

// A resource picture drawn at 2x comes from the picture made for 2x, placed at the
// device pixels its logical rectangle maps to; the program still sees 1x sizes.
TEST(ScaledPictures, ResourcePictureUsesItsScaledVariant)
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
    HRSRC res = FindResourceW(nullptr, MAKEINTRESOURCEW(139), u"PNG");
    ASSERT_NE(res, nullptr);
    const DWORD size = SizeofResource(nullptr, res);
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(mem), LockResource(LoadResource(nullptr, res)), size);
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(mem, FALSE, &stream), S_OK);
    Gdiplus::Bitmap* bitmap = Gdiplus::Bitmap::FromStream(stream, FALSE);
    stream->Release();
    ASSERT_EQ(bitmap->GetLastStatus(), Gdiplus::Ok);
    EXPECT_EQ(bitmap->GetWidth(), 48u);

    QImage surface = Surface(QSize(60, 60), 2.0);
    HDC dc = CreateSurfaceDC(&surface, QRect(0, 0, 60, 60));
    {
        Gdiplus::Graphics g(dc);
        ASSERT_EQ(g.DrawImage(bitmap, Gdiplus::Rect(5, 3, 48, 48)), Gdiplus::Ok);
    }
    const QImage expected =
        QImage(QStringLiteral(":/quillet/PNG/139@2x")).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(expected.size(), QSize(96, 96));
    int worst = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) {
            const QRgb a = surface.pixel(10 + x, 6 + y), b = expected.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
        }
    EXPECT_LE(worst, 1);
    EXPECT_EQ(qAlpha(surface.pixel(9, 50)), 0);  // nothing left of the picture's place
    DeleteDC(dc);
    delete bitmap;
    GlobalUnlock(mem);
    GlobalFree(mem);
    Gdiplus::GdiplusShutdown(token);
}

// The icon drawn on a 2x surface is its 64-pixel picture, covering 32 logical units.
TEST(ScaledPictures, IconDrawnAtTwoXUsesItsLargerPicture)
{
    HICON icon = LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(128));
    ASSERT_NE(icon, nullptr);
    QImage surface = Surface(QSize(40, 40), 2.0, qRgb(255, 255, 255));
    HDC dc = CreateSurfaceDC(&surface, QRect(0, 0, 40, 40));
    ASSERT_TRUE(DrawIcon(dc, 3, 4, icon));
    DeleteDC(dc);
    QImage picture;
    for (const QImage& p : quillet::gdi::IconPictures(icon))
        if (p.width() == 64)
            picture = p.convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(picture.isNull()) << "the icon has a 64-pixel picture";
    int worst = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const QRgb s = picture.pixel(x, y), got = surface.pixel(6 + x, 8 + y);
            auto over = [&](int c) { return (c * qAlpha(s) + 255 * (255 - qAlpha(s))) / 255.0; };
            worst = std::max({worst, static_cast<int>(std::abs(qRed(got) - over(qRed(s)))),
                              static_cast<int>(std::abs(qGreen(got) - over(qGreen(s)))),
                              static_cast<int>(std::abs(qBlue(got) - over(qBlue(s))))});
        }
    EXPECT_LE(worst, 1);
}

}  // namespace
