// The memory device context: what reaches the target, where, and when.
#include <gtest/gtest.h>

#include <QtGui/QImage>

#include "controls/my_mem_dc.h"
#include "platform/gdi/gdi_bridge_p.h"

namespace {

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kRed = qRgb(255, 0, 0);

class MemDcTest : public testing::Test {
protected:
    void Open(QRect clip)
    {
        surface = QImage(40, 30, quillet::gdi::kSurfaceFormat);
        surface.fill(Qt::white);
        target.Attach(quillet::gdi::CreateSurfaceDC(&surface, clip));
    }
    // Pixels of `surface` inside `area` that are not `colour`.
    int CountNot(QRect area, QRgb colour) const
    {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += surface.pixel(x, y) != colour;
        return n;
    }
    QImage surface;
    CDC target;
    CBrush red{RGB(255, 0, 0)};
};

TEST_F(MemDcTest, AnOffsetAreaDrawsInTargetCoordinatesAndArrivesOnlyAtTheEnd)
{
    Open(QRect(0, 0, 40, 30));
    {
        CMyMemDC mem(&target, CRect(10, 5, 30, 25));
        CRect box;
        EXPECT_EQ(mem.GetClipBox(&box), SIMPLEREGION);
        EXPECT_EQ(box, CRect(10, 5, 30, 25));
        CRect whole(10, 5, 30, 25);
        mem.FillRect(&whole, CBrush::FromHandle(static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
        CRect corner(10, 5, 12, 7);
        mem.FillRect(&corner, &red);
        // The area's corner is the bitmap's first pixel.
        QImage* bits = quillet::gdi::BitmapImage(static_cast<HBITMAP>(GetCurrentObject(mem, OBJ_BITMAP)));
        ASSERT_NE(bits, nullptr);
        EXPECT_EQ(bits->size(), QSize(20, 20));
        EXPECT_EQ(bits->pixel(0, 0), kRed);
        EXPECT_EQ(bits->pixel(2, 2), kWhite);
        // Nothing reaches the target before the object ends.
        EXPECT_EQ(surface.pixel(10, 5), kWhite);
        surface.fill(qRgb(0, 0, 255));
    }
    EXPECT_EQ(CountNot(QRect(10, 5, 2, 2), kRed), 0);
    EXPECT_EQ(surface.pixel(12, 7), kWhite);
    EXPECT_EQ(surface.pixel(29, 24), kWhite);
    // Outside the area the target keeps what it had.
    EXPECT_EQ(surface.pixel(9, 5), qRgb(0, 0, 255));
    EXPECT_EQ(surface.pixel(30, 24), qRgb(0, 0, 255));
    EXPECT_EQ(surface.pixel(10, 25), qRgb(0, 0, 255));
}

TEST_F(MemDcTest, TheNullAreaIsTheTargetsClipBoxInItsLogicalCoordinates)
{
    Open(QRect(5, 5, 20, 15));
    target.SetWindowOrg(3, 2);  // clip box in logical terms: (8, 7, 28, 22)
    {
        CMyMemDC mem(&target);
        CRect box;
        mem.GetClipBox(&box);
        EXPECT_EQ(box, CRect(8, 7, 28, 22));
        CRect all(0, 0, 100, 100);
        mem.FillRect(&all, &red);
    }
    EXPECT_EQ(CountNot(QRect(5, 5, 20, 15), kRed), 0);
    EXPECT_EQ(CountNot(QRect(0, 0, 40, 5), kWhite), 0);
    EXPECT_EQ(CountNot(QRect(25, 0, 15, 30), kWhite), 0);
}

TEST_F(MemDcTest, APrintingTargetIsDrawnOnDirectlyAndKeepsItsHandles)
{
    Open(QRect(0, 0, 40, 30));
    target.m_bPrinting = TRUE;
    HDC handle = target.m_hDC;
    {
        CMyMemDC mem(&target, CRect(10, 10, 20, 20));
        EXPECT_EQ(mem.m_hDC, handle);
        EXPECT_TRUE(mem.IsPrinting());
        CRect r(0, 0, 2, 2);
        mem.FillRect(&r, &red);
        EXPECT_EQ(surface.pixel(1, 1), kRed);  // at once, outside the area too
    }
    EXPECT_EQ(GetObjectType(handle), OBJ_DC);
    EXPECT_EQ(CountNot(QRect(10, 10, 10, 10), kWhite), 0);  // nothing copied at the end
}

// No bitmap can be made for an empty area: drawing and the final copy leave the
// target as it was (no stray pixel from the context's default bitmap).
TEST_F(MemDcTest, AnEmptyAreaChangesNothingOnTheTarget)
{
    for (QRect clip : {QRect(0, 0, 40, 30), QRect()}) {
        Open(clip);
        {
            CMyMemDC mem(&target, clip.isEmpty() ? CRect(0, 0, 0, 0) : CRect(5, 5, 5, 9));
            CRect r(0, 0, 40, 30);
            mem.FillRect(&r, &red);
        }
        EXPECT_EQ(CountNot(surface.rect(), kWhite), 0);
        target.DeleteDC();
    }
}

}  // namespace
