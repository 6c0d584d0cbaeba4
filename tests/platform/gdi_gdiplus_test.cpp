// GDI+: streams over global memory, decoding with transparency, source-over drawing and
// the colour matrix, checked against the formulas.
#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtGui/QImage>

#include <cmath>
#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_bridge_p.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/kernel/global_memory.h"

using namespace Gdiplus;
using quillet::gdi::kSurfaceFormat;

namespace {

QByteArray Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Returns a movable block that the caller must free. Such a block has no fixed address, so it is
// locked for the copy and unlocked before it is handed out.
HGLOBAL Block(const QByteArray& bytes)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(bytes.size()));
    std::memcpy(GlobalLock(h), bytes.constData(), static_cast<size_t>(bytes.size()));
    GlobalUnlock(h);
    return h;
}

// Decodes `bytes` the way the program does: a stream that leaves the block alone.
struct Decoded {
    explicit Decoded(const QByteArray& bytes) : block(Block(bytes))
    {
        IStream* stream = nullptr;
        EXPECT_EQ(CreateStreamOnHGlobal(block, FALSE, &stream), S_OK);
        // The result is used without a null check because a failed decode also yields a bitmap
        // object, one whose status tells the failure.
        bitmap = Bitmap::FromStream(stream);
        // The stream goes at once, while the block lives on until the destructor: with FALSE at
        // creation, Release does not free it.
        stream->Release();
        status = bitmap->GetLastStatus();
    }
    ~Decoded()
    {
        delete bitmap;
        GlobalFree(block);
    }
    HGLOBAL block;
    Bitmap* bitmap;
    Status status;
};

// Keeps GDI+ started for the whole test body. Bitmaps local to a test are destroyed before
// TearDown shuts it down, since the body's scope ends first.
class GdiplusTest : public testing::Test {
protected:
    void SetUp() override
    {
        GdiplusStartupInput input;
        ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
    }
    void TearDown() override { GdiplusShutdown(token); }
    ULONG_PTR token = 0;
};

// A plain TEST is used because the fixture would already have started GDI+. The middle Decoded
// sits in its own scope so that its bitmap is deleted before GdiplusShutdown.
TEST(GdiplusStartupTest, NothingDecodesBeforeStartUpOrAfterShutDown)
{
    QImage img(2, 2, QImage::Format_ARGB32);
    img.fill(Qt::red);
    {
        Decoded d(Png(img));
        EXPECT_EQ(d.status, GdiplusNotInitialized);
    }
    ULONG_PTR token = 0;
    GdiplusStartupInput input;
    ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
    {
        Decoded d(Png(img));
        EXPECT_EQ(d.status, Ok);
    }
    GdiplusShutdown(token);
    Decoded d(Png(img));
    EXPECT_EQ(d.status, GdiplusNotInitialized);
}

TEST(ComStream, ReadsTheBlockAndFreesItOnlyWhenAskedTo)
{
    const QByteArray bytes("0123456789");
    HGLOBAL block = Block(bytes);
    IStream* stream = nullptr;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, FALSE, &stream), E_INVALIDARG);
    EXPECT_EQ(stream, nullptr);
    ASSERT_EQ(CreateStreamOnHGlobal(block, FALSE, &stream), S_OK);
    char buf[16] = {};
    ULONG got = 0;
    // Reads advance through the 10 bytes: the first takes 4 with S_OK, the second asks for 16 but
    // finds 6 left, so it returns S_FALSE with got set to 6.
    EXPECT_EQ(stream->Read(buf, 4, &got), S_OK);
    EXPECT_EQ(std::string(buf, got), "0123");
    EXPECT_EQ(stream->Read(buf, 16, &got), S_FALSE);
    EXPECT_EQ(std::string(buf, got), "456789");
    stream->AddRef();
    EXPECT_EQ(stream->Release(), 1u);
    EXPECT_EQ(stream->Release(), 0u);
    // Still the caller's block: lockable and freed exactly once (ASan watches).
    EXPECT_NE(GlobalLock(block), nullptr);
    GlobalUnlock(block);

    // With TRUE the stream owns the block, so the test must not call GlobalFree on it afterwards.
    ASSERT_EQ(CreateStreamOnHGlobal(block, TRUE, &stream), S_OK);
    stream->Release();  // frees the block with the stream
}

TEST_F(GdiplusTest, DecodingKeepsAlphaAndPaletteTransparencyAndRefusesGarbage)
{
    QImage rgba(3, 2, QImage::Format_ARGB32);
    rgba.fill(qRgba(10, 20, 30, 40));
    Decoded a(Png(rgba));
    ASSERT_EQ(a.status, Ok);
    EXPECT_EQ(a.bitmap->GetWidth(), 3u);
    EXPECT_EQ(a.bitmap->GetHeight(), 2u);

    // A palette image with a transparency chunk: entry 0 clear, entry 1 half.
    QImage pal(4, 1, QImage::Format_Indexed8);
    pal.setColorTable({qRgba(0, 0, 0, 0), qRgba(200, 0, 0, 128)});
    for (int x = 0; x < 4; ++x)
        pal.setPixel(x, 0, x % 2);
    QByteArray palBytes = Png(pal);
    // Makes sure the encoder kept the palette's alpha; without this chunk the drawing checks below
    // would not test palette transparency.
    ASSERT_TRUE(palBytes.contains("tRNS"));
    Decoded p(palBytes);
    ASSERT_EQ(p.status, Ok);

    // Drawn over white, the clear pixels stay white and the half ones blend.
    QImage surface(4, 1, kSurfaceFormat);
    surface.fill(Qt::white);
    HDC dc = quillet::gdi::CreateSurfaceDC(&surface, surface.rect());
    Graphics g(dc);
    EXPECT_EQ(g.DrawImage(p.bitmap, 0, 0), Ok);
    EXPECT_EQ(surface.pixel(0, 0), qRgb(255, 255, 255));
    QRgb half = surface.pixel(1, 0);
    // Blending at alpha 128 over white gives red (200*128 + 255*127)/255, about 227.4, and green
    // 127. The margin of 1 allows for rounding.
    EXPECT_NEAR(qRed(half), (200 * 128 + 255 * 127) / 255.0, 1);
    EXPECT_NEAR(qGreen(half), 255 * 127 / 255.0, 1);
    DeleteDC(dc);

    static const char kGarbage[] = "\x89PNG\r\n\x1a\n this is not an image";
    Decoded bad(QByteArray(kGarbage, sizeof(kGarbage) - 1));
    EXPECT_NE(bad.status, Ok);
    EXPECT_EQ(bad.bitmap->GetWidth(), 0u);
    Graphics g2(nullptr);
    EXPECT_NE(g2.DrawImage(bad.bitmap, 0, 0), Ok);
}

// One table of pixels through source-over, with and without the brightening matrix,
// against values computed from the formulas.
TEST_F(GdiplusTest, SourceOverAndColourMatrixMatchTheFormulas)
{
    // The table covers opaque, partly clear and fully clear pixels, and channels bright enough to
    // overflow under the matrix: a channel clamps from about 231 up.
    const QRgb pixels[] = {qRgba(0, 0, 0, 255),     qRgba(255, 255, 255, 255), qRgba(100, 150, 250, 200),
                           qRgba(240, 10, 128, 30), qRgba(50, 60, 70, 0),      qRgba(243, 244, 245, 255)};
    const int n = static_cast<int>(std::size(pixels));
    // ARGB32 stores colours not multiplied by alpha, so a faint pixel such as the one with alpha
    // 30 keeps its exact channels through the PNG.
    QImage img(n, 1, QImage::Format_ARGB32);
    for (int x = 0; x < n; ++x)
        img.setPixel(x, 0, pixels[x]);
    Decoded d(Png(img));
    ASSERT_EQ(d.status, Ok);

    const QRgb bg = qRgb(66, 113, 201);
    QImage surface(n, 2, kSurfaceFormat);
    surface.fill(bg);
    HDC dc = quillet::gdi::CreateSurfaceDC(&surface, surface.rect());
    Graphics g(dc);
    ASSERT_EQ(g.DrawImage(d.bitmap, Rect(0, 0, n, 1)), Ok);

    // Colours are row vectors on a 0 to 1 scale, so the last row is added as a constant: each
    // colour channel becomes 1.05*v + 0.05 and alpha is unchanged. Red 100 becomes 105 + 12.75 =
    // 117.75 of 255.
    ColorMatrix m = {{{1.05f, 0, 0, 0, 0},
                      {0, 1.05f, 0, 0, 0},
                      {0, 0, 1.05f, 0, 0},
                      {0, 0, 0, 1, 0},
                      {0.05f, 0.05f, 0.05f, 0, 1}}};
    ImageAttributes attributes;
    ASSERT_EQ(attributes.SetColorMatrix(&m, ColorMatrixFlagsDefault, ColorAdjustTypeDefault), Ok);
    ASSERT_EQ(g.DrawImage(d.bitmap, Rect(0, 1, n, 1), 0, 0, n, 1, UnitPixel, &attributes), Ok);

    auto over = [](double s, double a, double b) { return s * a / 255 + b * (255 - a) / 255; };
    // The clamp comes before blending: 240 would become 264.75 and is cut to 255, which at alpha
    // 30 over 66 gives about 88.2.
    auto bright = [](double v) { return std::clamp(1.05 * v / 255 + 0.05, 0.0, 1.0) * 255; };
    for (int x = 0; x < n; ++x) {
        const QRgb s = pixels[x];
        const double a = qAlpha(s);
        const QRgb plain = surface.pixel(x, 0);
        const QRgb lit = surface.pixel(x, 1);
        EXPECT_NEAR(qRed(plain), over(qRed(s), a, qRed(bg)), 1) << x;
        EXPECT_NEAR(qGreen(plain), over(qGreen(s), a, qGreen(bg)), 1) << x;
        EXPECT_NEAR(qBlue(plain), over(qBlue(s), a, qBlue(bg)), 1) << x;
        EXPECT_NEAR(qRed(lit), over(bright(qRed(s)), a, qRed(bg)), 1) << x;
        EXPECT_NEAR(qGreen(lit), over(bright(qGreen(s)), a, qGreen(bg)), 1) << x;
        EXPECT_NEAR(qBlue(lit), over(bright(qBlue(s)), a, qBlue(bg)), 1) << x;
        EXPECT_EQ(qAlpha(lit), 255);
    }
    // The source rectangle is accepted in pixels above; UnitPoint is answered with NotImplemented.
    EXPECT_EQ(g.DrawImage(d.bitmap, Rect(0, 0, 1, 1), 0, 0, 1, 1, UnitPoint, &attributes), NotImplemented);
    DeleteDC(dc);
}

}  // namespace
