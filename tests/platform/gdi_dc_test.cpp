// Device contexts over images: block copies, stretching, origins, clipping, fills,
// objects and their selection, and the framework's wrappers.
#include <gtest/gtest.h>

#include <QtGui/QImage>

#include "platform/gdi/gdi_bridge_p.h"
#include "platform/mfc/gdi_objects.h"

using quillet::gdi::CreateSurfaceDC;
using quillet::gdi::kSurfaceFormat;

namespace {

// A 'window surface' of known pixels: each pixel encodes its own coordinates.
QImage Numbered(int w, int h)
{
    // Red holds the column and green the row, so neither side may exceed 256 or values repeat. The
    // constant blue of 7 keeps pixel (0,0) distinct from the black of a fresh bitmap.
    QImage img(w, h, kSurfaceFormat);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x, y, 7));
    return img;
}

QRgb Px(HBITMAP hbm, int x, int y) { return quillet::gdi::BitmapImage(hbm)->pixel(x, y); }

// Holds a memory context with a bitmap selected for the length of a scope. dc is declared before
// bmp because the bitmap's initialiser already uses it.
struct MemoryDc {
    explicit MemoryDc(int w, int h) : dc(CreateCompatibleDC(nullptr)), bmp(CreateCompatibleBitmap(dc, w, h))
    {
        prev = SelectObject(dc, bmp);
    }
    ~MemoryDc()
    {
        // Putting the first bitmap back frees bmp from the context, so the DeleteObject below acts
        // on a bitmap that is no longer selected.
        SelectObject(dc, prev);
        DeleteDC(dc);
        DeleteObject(bmp);
    }
    HDC dc;
    HBITMAP bmp;
    HGDIOBJ prev;
};

TEST(GdiBlit, BitBltCopiesExactPixelsWithOriginsAndLeavesTheRestAlone)
{
    QImage surface = Numbered(40, 30);
    HDC window = CreateSurfaceDC(&surface, surface.rect());
    MemoryDc mem(10, 8);
    // A fresh compatible bitmap is opaque black.
    EXPECT_EQ(Px(mem.bmp, 9, 7), qRgb(0, 0, 0));

    // The 5x4 block maps (20,10) to (2,1), so its last pixel (6,4) comes from (24,13). Pixels
    // (1,1) and (7,4) lie just outside and must still be black.
    ASSERT_TRUE(BitBlt(mem.dc, 2, 1, 5, 4, window, 20, 10, SRCCOPY));
    EXPECT_EQ(Px(mem.bmp, 2, 1), qRgb(20, 10, 7));
    EXPECT_EQ(Px(mem.bmp, 6, 4), qRgb(24, 13, 7));
    EXPECT_EQ(Px(mem.bmp, 1, 1), qRgb(0, 0, 0));
    EXPECT_EQ(Px(mem.bmp, 7, 4), qRgb(0, 0, 0));

    // Window origin on the source, viewport origin on the destination.
    SetWindowOrgEx(window, 5, 5, nullptr);
    // The viewport origin moves logical (2,1) on the destination to bitmap pixel (0,0), and the
    // window origin moves logical (5,5) on the source to surface pixel (0,0). The copied value is
    // therefore (0,0,7), where black stood before.
    SetViewportOrgEx(mem.dc, -2, -1, nullptr);
    ASSERT_TRUE(BitBlt(mem.dc, 2, 1, 1, 1, window, 5, 5, SRCCOPY));
    EXPECT_EQ(Px(mem.bmp, 0, 0), qRgb(0, 0, 7));
    EXPECT_FALSE(BitBlt(mem.dc, 0, 0, 1, 1, window, 0, 0, 0x00F00021 /* PATCOPY */));
    DeleteDC(window);
}

TEST(GdiBlit, SurfaceClipLimitsOutputAndGetClipBoxIsLogical)
{
    QImage surface(20, 20, kSurfaceFormat);
    surface.fill(Qt::white);
    HDC window = CreateSurfaceDC(&surface, QRect(5, 5, 10, 10));
    RECT box;
    EXPECT_EQ(GetClipBox(window, &box), SIMPLEREGION);
    EXPECT_TRUE(EqualRect(&box, CRect(5, 5, 15, 15)));
    SetWindowOrgEx(window, 3, 2, nullptr);
    GetClipBox(window, &box);
    // The clip stays fixed in device pixels, so its logical box shifts by the window origin: 5+3
    // to 15+3 across and 5+2 to 15+2 down.
    EXPECT_TRUE(EqualRect(&box, CRect(8, 7, 18, 17)));
    SetWindowOrgEx(window, 0, 0, nullptr);

    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // The rectangle covers the whole surface, so whatever stays white was held back by the clip
    // alone. The clip's right and bottom are exclusive: 14 turns red and 15 does not.
    RECT all{0, 0, 20, 20};
    EXPECT_EQ(FillRect(window, &all, red), 1);
    EXPECT_EQ(surface.pixel(4, 4), qRgb(255, 255, 255));
    EXPECT_EQ(surface.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(surface.pixel(14, 14), qRgb(255, 0, 0));
    EXPECT_EQ(surface.pixel(15, 15), qRgb(255, 255, 255));
    DeleteObject(red);
    DeleteDC(window);

    // A memory context's clip box is its bitmap; a new one starts with a 1x1 bitmap.
    HDC mem = CreateCompatibleDC(nullptr);
    GetClipBox(mem, &box);
    EXPECT_TRUE(EqualRect(&box, CRect(0, 0, 1, 1)));
    DeleteDC(mem);
}

TEST(GdiBlit, StretchBltNearestPixelCoversTheWholeDestination)
{
    // A 2x4 source: columns x, rows y encoded.
    QImage src = Numbered(2, 4);
    HDC srcDc = CreateSurfaceDC(&src, src.rect());
    QImage dst(6, 8, kSurfaceFormat);
    dst.fill(Qt::white);
    HDC dstDc = CreateSurfaceDC(&dst, dst.rect());
    ASSERT_TRUE(StretchBlt(dstDc, 0, 0, 6, 8, srcDc, 0, 0, 2, 4, SRCCOPY));
    // The picture grows 3 times across and 2 times down, so destination (5,7) must show source
    // (5/3, 7/2) = (1,3) in integer division. Exact equality also rules out blending between
    // neighbours.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(dst.pixel(x, y), qRgb(x / 3, y / 2, 7)) << x << "," << y;
    DeleteDC(srcDc);
    DeleteDC(dstDc);
}

TEST(GdiFill, RectangleWithNullPenEndsOnePixelShort)
{
    QImage surface(10, 10, kSurfaceFormat);
    surface.fill(Qt::white);
    HDC dc = CreateSurfaceDC(&surface, surface.rect());
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, blue);
    // The right and bottom edges are exclusive, and without a pen the row and column the border
    // would have taken there are left out too: 2 to 6 fills only pixels 2, 3 and 4.
    Rectangle(dc, 2, 2, 6, 6);
    EXPECT_EQ(surface.pixel(2, 2), qRgb(0, 0, 255));
    EXPECT_EQ(surface.pixel(4, 4), qRgb(0, 0, 255));
    EXPECT_EQ(surface.pixel(5, 5), qRgb(255, 255, 255));
    // With the black pen the border takes the outermost pixels of the full rectangle.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    // The rectangle spans columns 6 to 9 and rows 0 to 3; (9,3) is its bottom right border corner
    // and (7,1) is the first pixel inside.
    Rectangle(dc, 6, 0, 10, 4);
    EXPECT_EQ(surface.pixel(9, 3), qRgb(0, 0, 0));
    EXPECT_EQ(surface.pixel(7, 1), qRgb(0, 0, 255));
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(blue);
    DeleteDC(dc);
}

TEST(GdiObjects, GetObjectDescribesBitmapsFontsAndBrushes)
{
    HBITMAP bmp = CreateCompatibleBitmap(nullptr, 64, 128);
    BITMAP bm{};
    EXPECT_EQ(GetObjectW(bmp, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
    EXPECT_EQ(bm.bmWidth, 64);
    EXPECT_EQ(bm.bmHeight, 128);

    LOGFONTW lf{};
    // A negative height asks for the character height, not the cell height, so -15 becomes a font
    // pixel size of 15.
    lf.lfHeight = -15;
    lf.lfWeight = FW_SEMIBOLD;
    lf.lfFaceName[0] = u'X';
    HFONT font = CreateFontIndirectW(&lf);
    LOGFONTW back{};
    EXPECT_EQ(GetObjectW(font, sizeof(back), &back), static_cast<int>(sizeof(back)));
    EXPECT_EQ(back.lfHeight, -15);
    EXPECT_EQ(back.lfWeight, FW_SEMIBOLD);
    EXPECT_EQ(back.lfFaceName[0], u'X');
    EXPECT_EQ(quillet::gdi::ToQFont(font).pixelSize(), 15);

    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    LOGBRUSH lb{};
    EXPECT_EQ(GetObjectW(brush, sizeof(lb), &lb), static_cast<int>(sizeof(lb)));
    EXPECT_EQ(lb.lbColor, RGB(1, 2, 3));

    DeleteObject(bmp);
    DeleteObject(font);
    DeleteObject(brush);
    // Deleted handles are refused, not read.
    EXPECT_EQ(GetObjectW(bmp, sizeof(bm), &bm), 0);
    EXPECT_FALSE(DeleteObject(brush));
    // Stock objects survive deletion.
    HGDIOBJ white = GetStockObject(WHITE_BRUSH);
    DeleteObject(white);
    EXPECT_EQ(GetObjectW(white, sizeof(lb), &lb), static_cast<int>(sizeof(lb)));
}

TEST(GdiObjects, ABitmapDeletedWhileSelectedStaysUsableUntilItIsLetGo)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 4, 4);
    HGDIOBJ prev = SelectObject(dc, bmp);
    EXPECT_EQ(GetObjectType(prev), OBJ_BITMAP);
    EXPECT_TRUE(DeleteObject(bmp));
    EXPECT_EQ(GetObjectType(bmp), 0u);  // the handle is gone for callers...
    RECT r{0, 0, 4, 4};
    EXPECT_EQ(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 1);  // ...but the context draws safely
    // A bitmap can be in one context only.
    HBITMAP other = CreateCompatibleBitmap(dc, 2, 2);
    HDC dc2 = CreateCompatibleDC(nullptr);
    SelectObject(dc2, other);
    // other is held by dc2, so the selection fails with null and dc keeps the deleted bitmap.
    // Deleting dc2 lets other go, which is why the same call succeeds afterwards.
    EXPECT_EQ(SelectObject(dc, other), nullptr);
    DeleteDC(dc2);
    EXPECT_NE(SelectObject(dc, other), nullptr);  // frees the deleted bitmap (ASan watches)
    DeleteDC(dc);
    DeleteObject(other);
}

TEST(GdiClasses, TemporaryWrappersAreSharedPerHandleAndNeverDeleteIt)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    EXPECT_EQ(CDC::FromHandle(dc.m_hDC), CDC::FromHandle(dc.m_hDC));
    EXPECT_EQ(CDC::FromHandle(dc.m_hDC)->m_hAttribDC, dc.m_hDC);
    EXPECT_EQ(CDC::FromHandle(nullptr), nullptr);

    CBitmap bmp;
    ASSERT_TRUE(bmp.CreateCompatibleBitmap(&dc, 3, 2));
    CBitmap* old = dc.SelectObject(&bmp);
    ASSERT_NE(old, nullptr);
    // Selecting old back returns the wrapper of the bitmap being replaced. It also releases bmp,
    // so the DeleteObject below acts on an unselected bitmap.
    EXPECT_EQ(dc.SelectObject(old), CBitmap::FromHandle(bmp));
    BITMAP bm{};
    EXPECT_EQ(CBitmap::FromHandle(bmp)->GetBitmap(&bm), static_cast<int>(sizeof(bm)));
    EXPECT_EQ(bm.bmWidth, 3);
    EXPECT_TRUE(bmp.DeleteObject());
    EXPECT_TRUE(dc.DeleteDC());
    EXPECT_EQ(dc.m_hDC, nullptr);
}

TEST(GdiClasses, OriginsGoToBothHandlesAndCreatePointFontUsesTheScreenDpi)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    EXPECT_EQ(dc.SetWindowOrg(4, 5), CPoint(0, 0));
    EXPECT_EQ(dc.GetWindowOrg(), CPoint(4, 5));
    EXPECT_EQ(dc.SetViewportOrg(1, 2), CPoint(0, 0));
    EXPECT_EQ(dc.GetViewportOrg(), CPoint(1, 2));
    // The offset is viewport origin minus window origin: (1-4, 2-5) = (-3,-3).
    EXPECT_EQ(quillet::gdi::LogicalToPixelOffset(dc), QPoint(-3, -3));

    CFont font;
    ASSERT_TRUE(font.CreatePointFont(90, _T("MS Shell Dlg")));
    LOGFONT lf{};
    font.GetLogFont(&lf);
    // The size is in tenths of a point, hence 720 for 72 points per inch. At 96 dpi, 90 gives
    // 96*90/720 = 12 and a height of -12.
    EXPECT_EQ(lf.lfHeight, -MulDiv(GetDeviceCaps(nullptr, LOGPIXELSY), 90, 720));
    EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(CString(lf.lfFaceName), CString(_T("MS Shell Dlg")));
}

}  // namespace
