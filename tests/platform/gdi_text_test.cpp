// Text output: DrawText's layout flags and prefixes, TextOut's alignment and rotation.
#include <gtest/gtest.h>

#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/gdi/gdi_bridge_p.h"
#include "platform/mfc/gdi_objects.h"

using quillet::gdi::kSurfaceFormat;

namespace {

class TextTest : public testing::Test {
protected:
    void SetUp() override
    {
        surface = QImage(200, 100, kSurfaceFormat);
        surface.fill(Qt::white);
        dc.Attach(quillet::gdi::CreateSurfaceDC(&surface, surface.rect()));
        // A face the program's dependencies install: without one, the font is whatever
        // the machine's fontconfig prefers for sans-serif, which differs from one
        // machine to another.
        LOGFONT lf{};
        lf.lfHeight = -16;
        lf.lfWeight = FW_BOLD;
        const std::u16string face = u"MS Shell Dlg";
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        font.CreateFontIndirect(&lf);
        dc.SelectObject(&font);
        dc.SetTextColor(RGB(0, 0, 0));
        dc.SetBkMode(TRANSPARENT);
    }
    // The box around every pixel that is not white.
    QRect Ink() const
    {
        QRect box;
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x)
                if (surface.pixel(x, y) != qRgb(255, 255, 255))
                    box |= QRect(x, y, 1, 1);
        return box;
    }
    int Width(const CString& s, UINT flags)
    {
        CRect r(0, 0, 0, 0);
        dc.DrawText(s, r, flags | DT_CALCRECT | DT_SINGLELINE);
        return r.Width();
    }
    QImage surface;
    CFont font;
    CDC dc;
};

TEST_F(TextTest, PrefixesAreResolvedUnlessNoPrefixIsGiven)
{
    EXPECT_EQ(Width(_T("&File"), 0), Width(_T("File"), 0));
    EXPECT_EQ(Width(_T("A&&B"), 0), Width(_T("A&B"), DT_NOPREFIX));
    EXPECT_GT(Width(_T("A&&B"), DT_NOPREFIX), Width(_T("A&&B"), 0));

    // The mnemonic is underlined: ink reaches further down than without the prefix.
    CRect r(10, 10, 190, 90);
    dc.DrawText(_T("x"), r, DT_SINGLELINE | DT_NOPREFIX);
    int plainBottom = Ink().bottom();
    surface.fill(Qt::white);
    dc.DrawText(_T("&x"), r, DT_SINGLELINE);
    EXPECT_GT(Ink().bottom(), plainBottom);
}

TEST_F(TextTest, LayoutFlagsPlaceTheText)
{
    CRect r(0, 0, 200, 100);
    int h = dc.DrawText(_T("Mid"), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    QRect ink = Ink();
    EXPECT_NEAR(ink.center().x(), 100, 3);
    EXPECT_NEAR(ink.center().y(), 50, 4);
    EXPECT_GT(h, 50);  // offset from the top to the bottom of the text

    // Word breaks add lines within the width; the computed rectangle says how tall.
    surface.fill(Qt::white);
    CRect calc(0, 0, 60, 0);
    int one = dc.DrawText(_T("word"), calc, DT_CALCRECT | DT_WORDBREAK);
    CRect calc2(0, 0, 60, 0);
    int three = dc.DrawText(_T("word word word"), calc2, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(three, 3 * one);
    EXPECT_EQ(calc2.Height(), three);
    EXPECT_LE(calc2.Width(), 60);
    EXPECT_EQ(Ink(), QRect());  // computing draws nothing

    // Tabs expand to multiples of eight average character widths.
    const qreal avg = QFontMetricsF(quillet::gdi::ToQFont(font)).averageCharWidth();
    EXPECT_NEAR(Width(_T("\tx"), DT_EXPANDTABS) - Width(_T("x"), 0), 8 * avg, 1.5);
}

TEST_F(TextTest, OpaqueModeFillsTheTextBoxWithTheBackgroundColour)
{
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(RGB(0, 255, 0));
    CRect r(20, 20, 180, 80);
    dc.DrawText(_T("ab"), r, DT_LEFT | DT_SINGLELINE);
    EXPECT_EQ(surface.pixel(20, 20), qRgb(0, 255, 0));
    EXPECT_EQ(surface.pixel(179, 20), qRgb(255, 255, 255));  // only the text's own box
    EXPECT_EQ(surface.pixel(19, 20), qRgb(255, 255, 255));
}

TEST_F(TextTest, TextOutHonoursBaselineAlignmentAndEscapement)
{
    dc.SetTextAlign(TA_BASELINE);
    dc.TextOut(20, 60, _T("HH"));
    QRect ink = Ink();
    EXPECT_LT(ink.bottom(), 60);
    EXPECT_GT(ink.bottom(), 55);
    EXPECT_GE(ink.left(), 20);

    // Rotated by 90 degrees counter-clockwise: the text runs upward from the point.
    surface.fill(Qt::white);
    LOGFONT lf{};
    font.GetLogFont(&lf);
    lf.lfEscapement = lf.lfOrientation = 900;
    CFont rotated;
    rotated.CreateFontIndirect(&lf);
    dc.SelectObject(&rotated);
    dc.SetViewportOrg(100, 80);
    dc.TextOut(0, 0, _T("HHHH"));
    ink = Ink();
    EXPECT_GT(ink.height(), ink.width());
    EXPECT_LE(ink.bottom(), 80);
    // The ascent lies to the left of the baseline; rotated glyphs are not hinted, so
    // the anti-aliased edge of a stem may just touch the baseline's own column.
    EXPECT_LE(ink.right(), 100);
    EXPECT_LT(ink.left(), 100 - 8);
    dc.SelectObject(&font);
}

}  // namespace
