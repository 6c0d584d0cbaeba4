// How a label paints: its backgrounds, the gradient's bands, where the text goes for
// each static style, the 3-D copy and rotated text. Pixels are grabbed from a shown
// window; text is compared with the same text drawn by the same GDI calls into a
// bitmap, so the tests see where and how the label lays it out.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "label_fixture.h"
#include "platform/gdi/gdi.h"

using namespace labeltest;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// The colour of band `band` of `steps` from crLeft to crRight: each channel runs in
// 8.8 fixed point from the left colour by a step truncated toward zero.
COLORREF BandColour(COLORREF crLeft, COLORREF crRight, int steps, int band)
{
    const int divisor = steps > 1 ? steps : 1;
    auto channel = [&](int left, int right) {
        const int step = ((right - left) * 256) / divisor;
        return static_cast<BYTE>((left * 256 + band * step) / 256);
    };
    return RGB(channel(GetRValue(crLeft), GetRValue(crRight)), channel(GetGValue(crLeft), GetGValue(crRight)),
               channel(GetBValue(crLeft), GetBValue(crRight)));
}

// Every pixel of `image` is `colour`.
::testing::AssertionResult AllOf(const QImage& image, COLORREF colour)
{
    const int n = CountColour(image, colour);
    if (n == image.width() * image.height())
        return ::testing::AssertionSuccess();
    char text[96];
    std::snprintf(text, sizeof(text), "%d of %d pixels are 0x%06X, the first is 0x%06X", n, image.width() * image.height(),
                  static_cast<unsigned>(colour), static_cast<unsigned>(PixelAt(image, 0, 0)));
    return ::testing::AssertionFailure() << text;
}

// ---------------------------------------------------------------------------------
// Backgrounds of a label without text.

struct BackgroundCase {
    const char* name;
    std::function<void(CLabel&)> configure;
    std::function<COLORREF(int x)> expected;  // by column
};

// Names the case in test listings.
void PrintTo(const BackgroundCase& c, std::ostream* os) { *os << c.name; }

class LabelBackground : public ::testing::TestWithParam<BackgroundCase> {};

TEST_P(LabelBackground, FillsTheWholeLabel)
{
    LabelWindow w(QSize(120, 60), {{SS_LEFT, u"", QRect(10, 10, 50, 20)}});
    GetParam().configure(w.Label(0));
    const QImage image = w.GrabLabel(0);
    for (int x = 0; x < image.width(); ++x) {
        const COLORREF want = GetParam().expected(x);
        ASSERT_TRUE(AllOf(image.copy(x, 0, 1, image.height()), want)) << "column " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LabelBackground,
    ::testing::Values(
        BackgroundCase{"Transparent", [](CLabel& l) { l.SetTransparent(TRUE); }, [](int) { return kParentColour; }},
        BackgroundCase{"Solid", [](CLabel& l) { l.SetBkColor(RGB(10, 200, 30), 0, FALSE); },
                       [](int) { return RGB(10, 200, 30); }},
        BackgroundCase{"SystemWhenNoneIsSet", [](CLabel&) {}, [](int) { return ::GetSysColor(COLOR_BTNFACE); }},
        // 50 pixels: 50 bands of one pixel each, the last one step short of the right colour.
        BackgroundCase{"Gradient", [](CLabel& l) { l.SetBkColor(RGB(0, 0, 0), RGB(200, 100, 50), TRUE); },
                       [](int x) { return BandColour(RGB(0, 0, 0), RGB(200, 100, 50), 50, x); }},
        // A gradient replaces the solid brush it follows.
        BackgroundCase{"GradientAfterSolid",
                       [](CLabel& l) {
                           l.SetBkColor(RGB(10, 200, 30), 0, FALSE).SetBkColor(RGB(250, 0, 0), RGB(0, 0, 250), TRUE);
                       },
                       [](int x) { return BandColour(RGB(250, 0, 0), RGB(0, 0, 250), 50, x); }},
        BackgroundCase{"TransparentOverSolid",
                       [](CLabel& l) { l.SetBkColor(RGB(10, 200, 30), 0, FALSE).SetTransparent(TRUE); },
                       [](int) { return kParentColour; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LabelBackground, GradientEndsOneStepShortOfTheRightColour)
{
    LabelWindow w(QSize(1020, 40), {{SS_LEFT, u"", QRect(10, 10, 1000, 20)}, {SS_LEFT, u"", QRect(10, 30, 50, 5)}});
    w.Label(0).SetBkColor(RGB(0, 0, 0), RGB(200, 100, 50), TRUE);
    w.Label(1).SetBkColor(RGB(0, 0, 0), RGB(200, 100, 50), TRUE);
    EXPECT_EQ(PixelAt(w.GrabLabel(0), 999, 10), RGB(198, 99, 49));
    EXPECT_EQ(PixelAt(w.GrabLabel(1), 49, 2), RGB(196, 98, 49));
    EXPECT_EQ(PixelAt(w.GrabLabel(1), 0, 2), RGB(0, 0, 0));
}

TEST(LabelBackground, FollowsTheSystemColourWhenItChanges)
{
    LabelWindow w(QSize(120, 60), {{SS_LEFT, u"", QRect(10, 10, 50, 20)}});
    const COLORREF before = ::GetSysColor(COLOR_BTNFACE);
    ASSERT_TRUE(AllOf(w.GrabLabel(0), before));

    const QPalette saved = QGuiApplication::palette();
    QPalette changed = saved;
    const QColor face = before == RGB(12, 34, 56) ? QColor(65, 43, 21) : QColor(12, 34, 56);
    changed.setColor(QPalette::Button, face);
    QGuiApplication::setPalette(changed);
    const COLORREF after = ::GetSysColor(COLOR_BTNFACE);
    // The desktop's change reaches the windows as an event of their own.
    QCoreApplication::processEvents();
    const QImage image = w.GrabLabel(0);
    QGuiApplication::setPalette(saved);
    QCoreApplication::processEvents();

    ASSERT_EQ(after, RGB(face.red(), face.green(), face.blue()));
    EXPECT_TRUE(AllOf(image, after));
}

// ---------------------------------------------------------------------------------
// The gradient's bands, drawn straight into a bitmap around which a frame of another
// colour shows what was left alone.

struct GradientCase {
    int width;
    int steps;      // bands
    int bandWidth;  // of every band but the last, which ends at the right edge
};

// Names the case in test listings.
void PrintTo(const GradientCase& c, std::ostream* os) { *os << "width " << c.width; }

class LabelGradient : public ::testing::TestWithParam<GradientCase> {};

TEST_P(LabelGradient, BandsCoverTheRectangleExactly)
{
    const GradientCase c = GetParam();
    const COLORREF crLeft = RGB(255, 16, 0), crRight = RGB(0, 200, 255), crFrame = RGB(1, 2, 3);
    const CRect rect(4, 3, 4 + c.width, 9);
    CTestLabel label;
    const QImage image = Render(QSize(c.width + 8, 12), [&](CDC& dc, CRect rc) {
        CBrush frame(crFrame);
        dc.FillRect(rc, &frame);
        label.DrawGradient(&dc, rect, crLeft, crRight);
    });

    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            COLORREF want = crFrame;
            if (CRect(rect).PtInRect(CPoint(x, y))) {
                const int band = std::min((x - rect.left) / c.bandWidth, c.steps - 1);
                want = BandColour(crLeft, crRight, c.steps, band);
            }
            ASSERT_EQ(PixelAt(image, x, y), want) << "pixel " << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, LabelGradient,
                         ::testing::Values(GradientCase{50, 50, 1}, GradientCase{1000, 100, 10},
                                           GradientCase{250, 100, 2}, GradientCase{7, 7, 1},
                                           GradientCase{1, 1, 1}, GradientCase{0, 1, 1}),
                         [](const auto& info) { return "Width" + std::to_string(info.param.width); });

TEST(LabelGradientBands, OnePixelIsTheLeftColourAndTheLastBandStopsShort)
{
    EXPECT_EQ(BandColour(RGB(9, 8, 7), RGB(200, 100, 50), 1, 0), RGB(9, 8, 7));
    // 100 bands from white to black: steps of -652.8 truncate to -652.
    EXPECT_EQ(BandColour(kWhite, kBlack, 100, 99), RGB(2, 2, 2));
    EXPECT_EQ(BandColour(RGB(0, 0, 0), RGB(200, 100, 50), 50, 49), RGB(196, 98, 49));
}

// ---------------------------------------------------------------------------------
// Where the text goes: the layout flags each static style gives, against the same
// text drawn with those flags. The wrong flags must give another picture, or the
// case proves nothing.

struct LayoutCase {
    const char* name;
    DWORD style;
    std::u16string text;
    UINT flags;
    UINT wrongFlags;
};

// Names the case in test listings.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class LabelLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LabelLayout, DrawsTheTextWithTheStylesFlags)
{
    const LayoutCase c = GetParam();
    LabelWindow w(QSize(200, 90), {{c.style, c.text, QRect(10, 10, 150, 60)}});
    w.Label(0).SetBkColor(kWhite, 0, FALSE).SetTextColor(kBlack);
    const QImage shown = w.GrabLabel(0);

    auto reference = [&](UINT flags) {
        return Render(shown.size(), [&](CDC& dc, CRect rc) {
            CBrush white(kWhite);
            dc.FillRect(rc, &white);
            dc.SetBkMode(TRANSPARENT);
            dc.SetTextColor(kBlack);
            dc.SelectObject(&w.Label(0).m_font);
            dc.DrawText(CString(c.text.c_str()), rc, flags);
        });
    };
    const QImage expected = reference(c.flags);
    ASSERT_GT(CountDifferent(expected, reference(c.wrongFlags), 0), 0) << "the case does not tell the flags apart";
    EXPECT_EQ(CountDifferent(shown, expected), 0);
}

constexpr const char16_t* kLong = u"alpha beta gamma delta epsilon zeta eta theta";
constexpr const char16_t* kTwoLines = u"a first line that is far too long to fit in the label\r\nsecond";

INSTANTIATE_TEST_SUITE_P(
    Styles, LabelLayout,
    ::testing::Values(
        LayoutCase{"LeftWraps", SS_LEFT, kLong, DT_LEFT | DT_WORDBREAK, DT_LEFT},
        LayoutCase{"Center", SS_CENTER, u"centre", DT_CENTER | DT_WORDBREAK, DT_LEFT | DT_WORDBREAK},
        LayoutCase{"Right", SS_RIGHT, u"right", DT_RIGHT | DT_WORDBREAK, DT_LEFT | DT_WORDBREAK},
        LayoutCase{"LeftNoWordWrap", SS_LEFTNOWORDWRAP, kLong, DT_LEFT, DT_LEFT | DT_WORDBREAK},
        LayoutCase{"OtherTypesWrapLeft", SS_SIMPLE, kLong, DT_LEFT | DT_WORDBREAK, DT_LEFT},
        LayoutCase{"TabsExpanded", SS_LEFT, u"a\tb", DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS, DT_LEFT | DT_WORDBREAK},
        LayoutCase{"CenterImageOneLine", SS_LEFT | SS_CENTERIMAGE, u"middle", DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                   DT_CENTER | DT_WORDBREAK},
        // Neither centred vertically nor wrapped.
        LayoutCase{"CenterImageTwoLines", SS_LEFT | SS_CENTERIMAGE, kTwoLines, DT_CENTER,
                   DT_CENTER | DT_VCENTER | DT_SINGLELINE},
        LayoutCase{"CenterImageTwoLinesUnwrapped", SS_LEFT | SS_CENTERIMAGE, kTwoLines, DT_CENTER,
                   DT_CENTER | DT_WORDBREAK},
        LayoutCase{"CenterImageKeepsTabs", SS_CENTER | SS_CENTERIMAGE, u"a\tb", DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                   DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_EXPANDTABS},
        // The ampersand marks a mnemonic whatever SS_NOPREFIX says.
        LayoutCase{"AmpersandIsAMnemonic", SS_RIGHT | SS_NOPREFIX, u"&File", DT_RIGHT | DT_WORDBREAK,
                   DT_RIGHT | DT_WORDBREAK | DT_NOPREFIX}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------
// Text over the backgrounds, the 3-D copy and rotation.

TEST(LabelText, TransparentTextLiesOverTheParent)
{
    LabelWindow w(QSize(200, 60), {{SS_LEFT, u"Over the parent", QRect(10, 10, 150, 30)}});
    w.Label(0).SetTextColor(RGB(0, 0, 255)).SetTransparent(TRUE);
    const QImage shown = w.GrabLabel(0);
    const QImage expected = Render(shown.size(), [&](CDC& dc, CRect rc) {
        CBrush parent(kParentColour);
        dc.FillRect(rc, &parent);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(0, 0, 255));
        dc.SelectObject(&w.Label(0).m_font);
        dc.DrawText(CString(u"Over the parent"), rc, DT_LEFT | DT_WORDBREAK);
    });
    EXPECT_GT(CountColour(shown, kParentColour), 0);
    EXPECT_EQ(CountDifferent(shown, expected), 0);
}

struct ThreeDCase {
    const char* name;
    BOOL bOffsetPositive;
    int offset;
};

// Names the case in test listings.
void PrintTo(const ThreeDCase& c, std::ostream* os) { *os << c.name; }

class LabelText3D : public ::testing::TestWithParam<ThreeDCase> {};

TEST_P(LabelText3D, DrawsTheHighlightCopyOverTheText)
{
    const ThreeDCase c = GetParam();
    LabelWindow w(QSize(200, 60), {{SS_CENTER, u"Raised", QRect(10, 10, 150, 30)}});
    w.Label(0).SetBkColor(kWhite, 0, FALSE).SetTextColor(kBlack).SetText3DHighlightColor(RGB(255, 0, 0))
        .SetText3D(TRUE, c.bOffsetPositive);
    const QImage shown = w.GrabLabel(0);
    const QImage expected = Render(shown.size(), [&](CDC& dc, CRect rc) {
        CBrush white(kWhite);
        dc.FillRect(rc, &white);
        dc.SetBkMode(TRANSPARENT);
        dc.SelectObject(&w.Label(0).m_font);
        dc.SetTextColor(kBlack);
        dc.DrawText(CString(u"Raised"), rc, DT_CENTER | DT_WORDBREAK);
        rc.OffsetRect(c.offset, c.offset);
        dc.SetTextColor(RGB(255, 0, 0));
        dc.DrawText(CString(u"Raised"), rc, DT_CENTER | DT_WORDBREAK);
    });
    EXPECT_EQ(CountDifferent(shown, expected), 0);
}

INSTANTIATE_TEST_SUITE_P(Offsets, LabelText3D,
                         ::testing::Values(ThreeDCase{"DownRight", TRUE, 1}, ThreeDCase{"UpLeft", FALSE, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LabelText, RotatedTextStartsAtTheCentreOnItsBaseline)
{
    LabelWindow w(QSize(200, 200), {{SS_CENTER, u"Up", QRect(10, 10, 120, 120)}});
    // The 3-D copy is never drawn for rotated text.
    w.Label(0).SetBkColor(kWhite, 0, FALSE).SetTextColor(kBlack).SetText3D(TRUE, TRUE).SetRotationAngle(90, TRUE);
    EXPECT_EQ(w.Label(0).m_lf.lfEscapement, 900);
    EXPECT_EQ(w.Label(0).m_lf.lfOrientation, 900);
    const QImage shown = w.GrabLabel(0);

    const QImage expected = Render(shown.size(), [&](CDC& dc, CRect rc) {
        CBrush white(kWhite);
        dc.FillRect(rc, &white);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(kBlack);
        dc.SelectObject(&w.Label(0).m_font);
        dc.SetTextAlign(TA_BASELINE);
        dc.SetViewportOrg(rc.Width() / 2, rc.Height() / 2);
        dc.TextOut(0, 0, CString(u"Up"));
    });
    EXPECT_EQ(CountDifferent(shown, expected), 0);

    // Turned a quarter counter-clockwise, the text runs upward from the centre with the
    // glyphs to the left of it: ink only above the centre and in a narrow column.
    int inked = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (PixelAt(shown, x, y) == kWhite)
                continue;
            ++inked;
            EXPECT_LE(y, 61) << x << ", " << y;
            EXPECT_GE(x, 60 - 20) << x << ", " << y;
            EXPECT_LE(x, 60 + 6) << x << ", " << y;
        }
    }
    EXPECT_GT(inked, 10);
}

TEST(LabelText, EmptyTextPaintsOnlyTheBackground)
{
    LabelWindow w(QSize(200, 60), {{SS_LEFT | SS_CENTERIMAGE, u"", QRect(10, 10, 150, 30)}});
    w.Label(0).SetBkColor(RGB(20, 40, 60), 0, FALSE).SetTextColor(kBlack).SetText3D(TRUE, TRUE);
    EXPECT_TRUE(AllOf(w.GrabLabel(0), RGB(20, 40, 60)));
}

}  // namespace
