// The label's font and setters: the font read at attachment, the face-name rule, sizes
// from points, the LOGFONT fields each setter changes, the styles the setters switch,
// chaining, and SetText with and without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "label_fixture.h"
#include "platform/gdi/gdi.h"
#include "platform/user/window_class_p.h"

using namespace labeltest;

namespace {

std::u16string Face(const LOGFONT& lf) { return std::u16string(lf.lfFaceName); }

// The description of the font the label paints with.
LOGFONT FontInUse(CTestLabel& label)
{
    LOGFONT lf;
    // Cleared first, so that if the call fills nothing in, the comparisons see zeros and not
    // leftover stack bytes.
    std::memset(&lf, 0, sizeof(lf));
    // Reads the live font object and not m_lf, so a test can tell a changed description from a
    // rebuilt font. Success returns the number of bytes written.
    EXPECT_EQ(label.m_font.GetLogFont(&lf), static_cast<int>(sizeof(lf)));
    return lf;
}

// Compares raw bytes, so whatever follows the terminator in the face name counts too. An expected
// name must therefore have a zeroed tail.
bool SameLogFont(const LOGFONT& a, const LOGFONT& b) { return std::memcmp(&a, &b, sizeof(LOGFONT)) == 0; }

class LabelFont : public ::testing::Test {
protected:
    // The fixture object is new for each test, so no font or style carries over. The label covers
    // 150 by 30 pixels, the 4500 that the SetText test counts.
    LabelWindow w{QSize(200, 60), {{SS_LEFT, u"Font", QRect(10, 10, 150, 30)}}};
    CTestLabel& label() { return w.Label(0); }
};

TEST_F(LabelFont, StartsWithTheControlsFont)
{
    // The handle the control itself reports, which is the starting point the label should have
    // copied.
    HFONT hFont = reinterpret_cast<HFONT>(::SendMessageW(w.Control(0), WM_GETFONT, 0, 0));
    ASSERT_NE(hFont, nullptr);
    LOGFONT dialog;
    ASSERT_EQ(::GetObjectW(hFont, sizeof(dialog), &dialog), static_cast<int>(sizeof(dialog)));
    EXPECT_TRUE(SameLogFont(label().m_lf, dialog));
    EXPECT_TRUE(SameLogFont(FontInUse(label()), dialog));
    // Its own font is only for its own painting; the window keeps the dialog's.
    label().SetFontWeight(700);
    EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageW(w.Control(0), WM_GETFONT, 0, 0)), hFont);
}

TEST_F(LabelFont, WithoutAControlFontStartsWithTheSystemFont)
{
    // Created directly and not from a template, so no dialog gives it a font. Its id, 1100, keeps
    // clear of the fixture's ids, which count up from 1001.
    HWND hCtl = quillet::user::CreateControl(u"Static", u"no font", WS_CHILD | WS_VISIBLE, 0, QRect(10, 40, 100, 15),
                                             w.Dialog(), 1100);
    ASSERT_NE(hCtl, nullptr);
    ASSERT_EQ(::SendMessageW(hCtl, WM_GETFONT, 0, 0), 0);
    CTestLabel bare;
    ASSERT_TRUE(bare.SubclassWindow(hCtl));
    LOGFONT system;
    ASSERT_EQ(::GetObjectW(::GetStockObject(SYSTEM_FONT), sizeof(system), &system), static_cast<int>(sizeof(system)));
    EXPECT_TRUE(SameLogFont(bare.m_lf, system));
    // The label lives on the stack and goes before w does, so its window is destroyed here while
    // the object is still attached.
    bare.DestroyWindow();
}

TEST_F(LabelFont, FaceNameOf31CharactersIsTaken)
{
    // The longest name that fits: 31 characters and the terminator fill the 32 elements of
    // lfFaceName.
    const std::u16string name(31, u'F');
    label().SetFontName(CString(name.c_str()), GB2312_CHARSET);
    EXPECT_EQ(Face(label().m_lf), name);
    EXPECT_EQ(label().m_lf.lfCharSet, GB2312_CHARSET);
    EXPECT_EQ(Face(FontInUse(label())), name);
    EXPECT_EQ(FontInUse(label()).lfCharSet, GB2312_CHARSET);
}

TEST_F(LabelFont, FaceNameOf32CharactersIsCutAndWaitsForTheNextRebuild)
{
    const LOGFONT before = FontInUse(label());
    // The one H is the 32nd character, so a correct cut leaves only the letter G.
    const std::u16string name = std::u16string(31, u'G') + u'H';
    label().SetFontName(CString(name.c_str()), GB2312_CHARSET);
    // The description holds the cut name and the new character set at once...
    EXPECT_EQ(Face(label().m_lf), name.substr(0, 31));
    EXPECT_EQ(label().m_lf.lfCharSet, GB2312_CHARSET);
    // ...but the font in use stays until another setter builds a new one.
    EXPECT_TRUE(SameLogFont(FontInUse(label()), before));
    // Any setter that rebuilds would do. Italic touches neither the name nor the character set, so
    // both must come from the stored description.
    label().SetFontItalic(TRUE);
    EXPECT_EQ(Face(FontInUse(label())), name.substr(0, 31));
    EXPECT_EQ(FontInUse(label()).lfCharSet, GB2312_CHARSET);
    EXPECT_EQ(FontInUse(label()).lfItalic, 1);
}

class LabelFontSize : public LabelFont, public ::testing::WithParamInterface<int> {};

TEST_P(LabelFontSize, HeightComesFromPointsAndTheScreensPixelsPerInch)
{
    const int points = GetParam();
    LOGFONT before = label().m_lf;
    label().SetFontSize(points);
    const int dpi = ::GetDeviceCaps(nullptr, LOGPIXELSY);
    ASSERT_GT(dpi, 0);
    // A point is 1/72 inch, and the size is taken in tenths, hence 720. At 96 pixels per inch, 9
    // points give 96 * 90 / 720 = 12, stored as -12; 7 points give 9.33, rounded to -9. A negative
    // height means the character height without internal leading.
    EXPECT_EQ(label().m_lf.lfHeight, -MulDiv(dpi, points * 10, 720));
    // Zero lets the font mapper pick the width that suits the height, so an old width can't
    // stretch the new size.
    EXPECT_EQ(label().m_lf.lfWidth, 0);
    // Nothing else changes, the face included.
    before.lfHeight = label().m_lf.lfHeight;
    before.lfWidth = 0;
    EXPECT_TRUE(SameLogFont(label().m_lf, before));
    EXPECT_TRUE(SameLogFont(FontInUse(label()), before));
}

INSTANTIATE_TEST_SUITE_P(Points, LabelFontSize, ::testing::Values(7, 9, 12, 20, 36));

TEST_F(LabelFont, BiggerPointsDrawTallerText)
{
    // Counts the rows from the first to the last that hold a pixel other than white. With no ink
    // at all, top stays 30 and bottom -1, which gives -30 and fails the check on the small text
    // below.
    auto inkHeight = [&] {
        const QImage image = w.GrabLabel(0);
        int top = image.height(), bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (PixelAt(image, x, y) != RGB(255, 255, 255))
                    top = std::min(top, y), bottom = std::max(bottom, y);
        return bottom - top + 1;
    };
    // A solid white background makes every other colour ink, the grey edges of antialiased text
    // included.
    label().SetBkColor(RGB(255, 255, 255), 0, FALSE).SetTextColor(0).SetFontSize(8);
    const int small = inkHeight();
    label().SetFontSize(16);
    const int large = inkHeight();
    EXPECT_GT(small, 3);
    // Twice the points should give about twice the ink. Asking for more than one and a half times
    // leaves room for rounding and hinting: 8 rows must grow to at least 13.
    EXPECT_GT(large, small * 3 / 2);
}

// Each font setter changes its fields of the description and rebuilds the font in use.
struct FieldCase {
    const char* name;
    std::function<void(CLabel&)> set;
    // Applied to a copy of the description from before the setter ran, so it states just the
    // fields that may differ.
    std::function<void(LOGFONT&)> expect;
};

// Names the case in test listings.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class LabelFontField : public LabelFont, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(LabelFontField, ChangesItsFieldsAndRebuilds)
{
    // Taken before the setter runs. The whole structure is compared afterwards, so a setter that
    // disturbs some other field fails as well.
    LOGFONT want = label().m_lf;
    GetParam().set(label());
    GetParam().expect(want);
    EXPECT_TRUE(SameLogFont(label().m_lf, want));
    EXPECT_TRUE(SameLogFont(FontInUse(label()), want));
}

INSTANTIATE_TEST_SUITE_P(
    Setters, LabelFontField,
    ::testing::Values(
        FieldCase{"Weight", [](CLabel& l) { l.SetFontWeight(600); }, [](LOGFONT& lf) { lf.lfWeight = 600; }},
        FieldCase{"Underline", [](CLabel& l) { l.SetFontUnderline(TRUE); }, [](LOGFONT& lf) { lf.lfUnderline = 1; }},
        // The low byte of the flag, as it is stored.
        FieldCase{"UnderlineLowByte", [](CLabel& l) { l.SetFontUnderline(0x102); },
                  [](LOGFONT& lf) { lf.lfUnderline = 2; }},
        FieldCase{"Italic", [](CLabel& l) { l.SetFontItalic(TRUE).SetFontItalic(FALSE).SetFontItalic(TRUE); },
                  [](LOGFONT& lf) { lf.lfItalic = 1; }},
        FieldCase{"Rotation", [](CLabel& l) { l.SetRotationAngle(45, FALSE); },
                  [](LOGFONT& lf) { lf.lfEscapement = lf.lfOrientation = 450; }},
        FieldCase{"FaceName", [](CLabel& l) { l.SetFontName(u"Liberation Mono", ANSI_CHARSET); },
                  [](LOGFONT& lf) {
                      // The old name is wiped first, because copy() adds no terminator and a
                      // longer old name would leave its tail behind in the byte comparison.
                      std::memset(lf.lfFaceName, 0, sizeof(lf.lfFaceName));
                      std::u16string(u"Liberation Mono").copy(lf.lfFaceName, 15);
                      lf.lfCharSet = ANSI_CHARSET;
                  }},
        FieldCase{"LogFont",
                  [](CLabel& l) {
                      LOGFONT lf{};
                      lf.lfHeight = -20;
                      lf.lfWeight = 300;
                      std::u16string(u"Liberation Serif").copy(lf.lfFaceName, 16);
                      l.SetLogFont(lf);
                  },
                  [](LOGFONT& lf) {
                      // SetLogFont replaces the whole description, so nothing of the dialog's font
                      // may remain, and the expectation starts from zero too.
                      std::memset(&lf, 0, sizeof(lf));
                      lf.lfHeight = -20;
                      lf.lfWeight = 300;
                      std::u16string(u"Liberation Serif").copy(lf.lfFaceName, 16);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LabelFont, StyleSetters)
{
    label().SetSunken(TRUE);
    EXPECT_EQ(label().GetExStyle() & WS_EX_STATICEDGE, WS_EX_STATICEDGE);
    label().SetSunken(FALSE);
    EXPECT_EQ(label().GetExStyle() & WS_EX_STATICEDGE, 0u);
    label().SetBorder(TRUE);
    EXPECT_EQ(label().GetStyle() & WS_BORDER, WS_BORDER);
    label().SetBorder(FALSE);
    EXPECT_EQ(label().GetStyle() & WS_BORDER, 0u);
    // Transparency is a flag of the label's own painting; the extended style is added
    // either way.
    label().SetTransparent(FALSE);
    EXPECT_EQ(label().GetExStyle() & WS_EX_TRANSPARENT, WS_EX_TRANSPARENT);
    // Web and mail links share the one SS_NOTIFY bit: it is set here through SetMailLink and
    // cleared below through SetLink.
    label().SetMailLink(TRUE, FALSE);
    EXPECT_EQ(label().GetStyle() & SS_NOTIFY, SS_NOTIFY);
    label().SetLink(FALSE, FALSE);
    EXPECT_EQ(label().GetStyle() & SS_NOTIFY, 0u);
}

TEST_F(LabelFont, EverySetterReturnsTheLabel)
{
    CLabel& l = label();
    LOGFONT lf = label().m_lf;
    // Addresses are compared, so a setter that returned a copy would fail even if the copy were
    // equal.
    CLabel* const self = &l;
    EXPECT_EQ(&l.SetBkColor(RGB(1, 2, 3), 0, FALSE), self);
    EXPECT_EQ(&l.SetTextColor(RGB(0, 0, 255)), self);
    EXPECT_EQ(&l.SetText(u"chained"), self);
    EXPECT_EQ(&l.SetFontWeight(600), self);
    EXPECT_EQ(&l.SetFontName(u"Liberation Sans", DEFAULT_CHARSET), self);
    EXPECT_EQ(&l.SetFontUnderline(TRUE), self);
    EXPECT_EQ(&l.SetFontItalic(FALSE), self);
    EXPECT_EQ(&l.SetFontSize(10), self);
    EXPECT_EQ(&l.SetSunken(FALSE), self);
    EXPECT_EQ(&l.SetBorder(FALSE), self);
    EXPECT_EQ(&l.SetTransparent(FALSE), self);
    EXPECT_EQ(&l.FlashText(FALSE), self);
    EXPECT_EQ(&l.FlashBackground(FALSE), self);
    EXPECT_EQ(&l.SetLink(TRUE, FALSE), self);
    EXPECT_EQ(&l.SetLinkCursor(::LoadCursor(nullptr, IDC_HAND)), self);
    EXPECT_EQ(&l.SetText3D(FALSE, TRUE), self);
    EXPECT_EQ(&l.SetRotationAngle(0, FALSE), self);
    EXPECT_EQ(&l.SetText3DHighlightColor(RGB(255, 255, 255)), self);
    EXPECT_EQ(&l.SetLogFont(lf), self);
    EXPECT_EQ(&l.SetMailLink(FALSE, FALSE), self);
    EXPECT_EQ(&l.SetLinkTarget(u""), self);
}

TEST_F(LabelFont, SetTextChangesTheWindowTextAndRepaints)
{
    label().SetBkColor(RGB(255, 255, 255), 0, FALSE).SetTextColor(0).SetText(u"");
    // With no text, each of the 4500 pixels must be background; below, any ink brings the count
    // under that.
    EXPECT_EQ(CountColour(w.GrabLabel(0), RGB(255, 255, 255)), 150 * 30);
    label().SetText(u"Now with text");
    CString text;
    label().GetWindowText(text);
    EXPECT_EQ(text, CString(u"Now with text"));
    EXPECT_LT(CountColour(w.GrabLabel(0), RGB(255, 255, 255)), 150 * 30);
}

TEST(LabelWithoutWindow, SetTextAndTheStoringSettersDoNothingElse)
{
    // Never attached to a control, so the setters have no window to work on and must still return
    // the label.
    CLabel label;
    EXPECT_EQ(&label.SetText(u"nowhere"), &label);
    EXPECT_EQ(&label.SetLinkTarget(u"https://example.org/"), &label);
    EXPECT_EQ(&label.SetLinkCursor(::LoadCursor(nullptr, IDC_HAND)), &label);
    // None of the calls may create a window as a side effect.
    EXPECT_EQ(label.m_hWnd, nullptr);
    CString text;
    label.GetWindowText(text);
    EXPECT_TRUE(text.IsEmpty());
}

}  // namespace
