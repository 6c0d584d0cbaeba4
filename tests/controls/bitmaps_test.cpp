// GDI+ bitmaps from "PNG" resources: the program's pictures load with their
// transparency, and every failure leaves the object empty with nothing allocated.
#include <gtest/gtest.h>

#include <QtGui/QIcon>
#include <QtGui/QImage>

#include <cmath>

#include "controls/gdiplus_bitmap.h"
#include "platform/mfc/app.h"
#include "platform/mfc/gdi_objects.h"
#include "platform/user/paint.h"
#include "platform/user/resource.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_bridge_p.h"

namespace {

// Test resources (tests/controls/data): PNG 60001 does not decode, PNG 60002 is empty.
constexpr UINT kGarbageId = 60001;
constexpr UINT kEmptyId = 60002;

class BitmapsTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
    }
    static void TearDownTestSuite() { Gdiplus::GdiplusShutdown(token); }
    static void ExpectEmpty(const CGdiPlusBitmapResource& b)
    {
        EXPECT_EQ(b.m_pGdipBitmap, nullptr);
        EXPECT_EQ(b.m_hResourceCopy, nullptr);
    }
    // Draws the bitmap at natural size over `bg` and returns the result.
    static QImage Over(Gdiplus::Bitmap* bitmap, QRgb bg)
    {
        QImage surface(static_cast<int>(bitmap->GetWidth()), static_cast<int>(bitmap->GetHeight()),
                       quillet::gdi::kSurfaceFormat);
        surface.fill(bg);
        HDC dc = quillet::gdi::CreateSurfaceDC(&surface, surface.rect());
        Gdiplus::Graphics(dc).DrawImage(bitmap, 0, 0);
        DeleteDC(dc);
        return surface;
    }
    static inline ULONG_PTR token = 0;
};

TEST_F(BitmapsTest, EveryPictureOfTheProgramLoadsAtItsSize)
{
    struct Case {
        UINT id;
        UINT w, h;
    };
    for (Case c : {Case{131, 43, 18}, Case{133, 43, 18}, Case{135, 43, 18}, Case{136, 26, 18}, Case{137, 26, 18},
                   Case{138, 26, 18}, Case{139, 48, 48}}) {
        CGdiPlusBitmapResource b;
        ASSERT_TRUE(b.LoadFromResource(c.id)) << c.id;
        EXPECT_NE(b.m_hResourceCopy, nullptr);
        EXPECT_EQ(b.m_pGdipBitmap->GetWidth(), c.w) << c.id;
        EXPECT_EQ(b.m_pGdipBitmap->GetHeight(), c.h) << c.id;
    }
}

// The normal looks (palette with transparency, and alpha channel) are mostly
// transparent; the faces of the others cover the background, partly translucent.
TEST_F(BitmapsTest, TransparencySurvivesDecodingInBothKinds)
{
    const QRgb bg = qRgb(66, 113, 201);
    auto share = [&](UINT id, auto pred) {
        CGdiPlusBitmapResource b;
        EXPECT_TRUE(b.LoadFromResource(id));
        QImage img = Over(b.m_pGdipBitmap, bg);
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += pred(img.pixel(x, y));
        return double(n) / (img.width() * img.height());
    };
    auto isBg = [&](QRgb p) { return p == bg; };
    auto blended = [&](QRgb p) { return p != bg && qBlue(p) > 0 && qRed(p) != 255; };
    EXPECT_GT(share(135, isBg), 0.6);
    EXPECT_GT(share(136, isBg), 0.6);
    EXPECT_LT(share(133, isBg), 0.05);
    EXPECT_LT(share(138, isBg), 0.05);
    EXPECT_GT(share(131, blended), 0.5);  // slightly translucent: the blue shows in it
    EXPECT_GT(share(137, blended), 0.5);
}

TEST_F(BitmapsTest, FailuresLeaveTheObjectEmpty)
{
    // 129 exists, but as a bitmap resource, not as "PNG".
    for (UINT id : {129u, 4242u, kGarbageId, kEmptyId}) {
        CGdiPlusBitmapResource b;
        EXPECT_FALSE(b.LoadFromResource(id)) << id;
        ExpectEmpty(b);
    }
}

TEST_F(BitmapsTest, AReloadReplacesTheFirstImageOrLeavesNothing)
{
    auto* b = new CGdiPlusBitmapResource;
    ASSERT_TRUE(b->LoadFromResource(135));
    ASSERT_TRUE(b->LoadFromResource(139));
    EXPECT_EQ(b->m_pGdipBitmap->GetWidth(), 48u);
    EXPECT_FALSE(b->LoadFromResource(kGarbageId));
    ExpectEmpty(*b);
    ASSERT_TRUE(b->LoadFromResource(136));
    b->Clear();
    ExpectEmpty(*b);
    ASSERT_TRUE(b->LoadFromResource(136));
    CGdiPlusBitmap* base = b;
    delete base;  // through the virtual destructor: bitmap and block released (ASan watches)
}

}  // namespace

namespace {

// The background bitmap and the icon, as the windows load them.
TEST(ProgramPictures, TheBackgroundIsTheExactGradientAndTheIconHasThreeSizes)
{
    CBitmap bmp;
    ASSERT_TRUE(bmp.LoadBitmap(129));
    BITMAP bm{};
    bmp.GetBitmap(&bm);
    EXPECT_EQ(bm.bmWidth, 64);
    EXPECT_EQ(bm.bmHeight, 128);
    const QImage& img = *quillet::gdi::BitmapImage(bmp);
    const int top[3] = {99, 148, 222}, end[3] = {66, 113, 201};
    for (int y = 0; y < 128; ++y) {
        const QRgb p = img.pixel(y % 64, y);
        const int got[3] = {qRed(p), qGreen(p), qBlue(p)};
        for (int i = 0; i < 3; ++i) {
            double want = top[i] + (end[i] - top[i]) * std::min(y, 34) / 34.0;
            EXPECT_LE(std::abs(got[i] - want), y == 0 || y >= 34 ? 0.0 : 0.5) << "row " << y;
        }
        EXPECT_EQ(img.pixel(0, y), img.pixel(63, y));
    }

    HICON icon = LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(128));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(128)), icon);  // shared
    QList<QSize> sizes = quillet::gdi::ToQIcon(icon).availableSizes();
    for (int s : {16, 32, 48})
        EXPECT_TRUE(sizes.contains(QSize(s, s))) << s;

    // Drawn at the system's icon size, with its transparency.
    QImage surface(40, 40, quillet::gdi::kSurfaceFormat);
    surface.fill(Qt::black);
    HDC dc = quillet::gdi::CreateSurfaceDC(&surface, surface.rect());
    EXPECT_TRUE(DrawIcon(dc, 4, 4, icon));
    DeleteDC(dc);
    EXPECT_EQ(surface.pixel(4, 4), qRgb(0, 0, 0));  // a transparent corner
    EXPECT_NE(surface.pixel(20, 20), qRgb(0, 0, 0));
}

}  // namespace
