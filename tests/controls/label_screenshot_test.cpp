// One window with every kind of label together, as a person would see it: a transparent
// title in weight 600, a solid panel with labels over it, a gradient label, 3-D text,
// rotated text and two links. With QUILLET_LABEL_SHOT set to a file name the picture
// is saved there to be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "label_fixture.h"
#include "platform/gdi/gdi.h"

using namespace labeltest;

namespace {

constexpr COLORREF kBackdrop = RGB(200, 225, 250);
constexpr COLORREF kPanel = 0xFEFBF8;
constexpr COLORREF kLinkBlue = 0xFF0000;

enum { Title, Panel, Gradient, Raised, Rotated, Web, EmailCaption, Email, Notice, Count };

bool HasInk(const QImage& image, COLORREF background)
{
    return CountColour(image, background) < image.width() * image.height();
}

// Pixels close to pure blue (antialiased edges of blue text).
int BluePixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const COLORREF c = PixelAt(image, x, y);
            n += GetBValue(c) > 200 && GetRValue(c) < 80 && GetGValue(c) < 80;
        }
    return n;
}

// Pixels close to white (the antialiased strokes of small white text).
int BrightPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const COLORREF c = PixelAt(image, x, y);
            n += GetRValue(c) > 220 && GetGValue(c) > 220 && GetBValue(c) > 220;
        }
    return n;
}

TEST(LabelScreenshot, EveryKindOfLabelInOneWindow)
{
    std::vector<Placement> places(Count);
    places[Title] = {SS_LEFT, u"MD5 V1.1", QRect(16, 8, 200, 20)};
    places[Panel] = {SS_LEFT, u"", QRect(10, 34, 340, 196)};
    places[Gradient] = {SS_CENTER | SS_CENTERIMAGE, u"Gradient label", QRect(20, 44, 200, 26)};
    places[Raised] = {SS_CENTER | SS_CENTERIMAGE, u"Raised 3-D text", QRect(20, 78, 200, 26)};
    places[Rotated] = {SS_LEFT, u"Rotated", QRect(240, 44, 100, 150)};
    places[Web] = {SS_LEFT, u"https://example.org/quillet", QRect(20, 116, 200, 16)};
    places[EmailCaption] = {SS_LEFT, u"Email:", QRect(20, 138, 40, 16)};
    places[Email] = {SS_LEFT, u"quillet@example.org", QRect(62, 138, 160, 16)};
    places[Notice] = {SS_LEFT, u"Copyright 2024-2026, the Quillet authors", QRect(20, 164, 210, 40)};

    LabelWindow w(QSize(360, 240), places);
    w.Parent().m_crFill = kBackdrop;
    const HCURSOR hand = ::LoadCursor(nullptr, IDC_HAND);

    w.Label(Title).SetTransparent(TRUE).SetFontWeight(600);
    w.Label(Panel).SetBkColor(kPanel, 0, FALSE);
    w.Label(Gradient).SetBkColor(RGB(30, 60, 160), RGB(160, 200, 255), TRUE).SetTextColor(RGB(255, 255, 255));
    w.Label(Raised)
        .SetBkColor(RGB(192, 192, 192), 0, FALSE)
        .SetTextColor(RGB(64, 64, 64))
        .SetText3DHighlightColor(RGB(255, 255, 255))
        .SetText3D(TRUE, TRUE)
        .SetFontSize(12);
    w.Label(Rotated).SetTransparent(TRUE).SetTextColor(RGB(128, 0, 64)).SetFontSize(12).SetRotationAngle(90, TRUE);
    w.Label(Web).SetLink(TRUE, FALSE).SetTextColor(kLinkBlue).SetFontUnderline(TRUE).SetLinkCursor(hand).SetTransparent(TRUE);
    w.Label(EmailCaption).SetTransparent(TRUE);
    w.Label(Email).SetMailLink(TRUE, FALSE).SetTextColor(kLinkBlue).SetFontUnderline(TRUE).SetLinkCursor(hand).SetTransparent(TRUE);
    w.Label(Notice).SetTransparent(TRUE);

    const QImage shot = w.Grab();
    if (const char* file = std::getenv("QUILLET_LABEL_SHOT")) {
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(file), "PNG"));
    }

    // The title: its text over the window's own colour.
    const QImage title = shot.copy(w.Rect(Title));
    EXPECT_GT(CountColour(title, kBackdrop), title.width() * title.height() / 2);
    EXPECT_TRUE(HasInk(title, kBackdrop));
    // The panel shows its colour around the labels on it, and the transparent labels on
    // the panel show the panel beneath them, not the window.
    EXPECT_EQ(PixelAt(shot, 15, 220), kPanel);
    for (int label : {EmailCaption, Notice, Web, Email}) {
        const QImage image = shot.copy(w.Rect(label));
        EXPECT_EQ(CountColour(image, kBackdrop), 0) << "label " << label;
        EXPECT_GT(CountColour(image, kPanel), image.width() * image.height() / 3) << "label " << label;
        EXPECT_TRUE(HasInk(image, kPanel)) << "label " << label;
    }
    // The gradient runs from its left colour; the text is white on it.
    const QRect g = w.Rect(Gradient);
    EXPECT_EQ(PixelAt(shot, g.left(), g.top()), RGB(30, 60, 160));
    EXPECT_EQ(PixelAt(shot, g.left(), g.bottom()), RGB(30, 60, 160));
    EXPECT_GT(BrightPixels(shot.copy(g)), 10);
    // The 3-D label has both its text colour and the white copy.
    const QImage raised = shot.copy(w.Rect(Raised));
    EXPECT_GT(CountColour(raised, RGB(255, 255, 255)), 0);
    EXPECT_GT(CountColour(raised, RGB(64, 64, 64)), 0);
    // The links are blue.
    EXPECT_GT(BluePixels(shot.copy(w.Rect(Web))), 20);
    EXPECT_GT(BluePixels(shot.copy(w.Rect(Email))), 20);
    EXPECT_EQ(BluePixels(shot.copy(w.Rect(Notice))), 0);
    // The rotated text stands upright above the centre of its label.
    const QRect r = w.Rect(Rotated);
    EXPECT_TRUE(HasInk(shot.copy(r.left(), r.top(), r.width(), r.height() / 2), kPanel));
    EXPECT_FALSE(HasInk(shot.copy(r.left(), r.top() + r.height() / 2 + 2, r.width(), r.height() / 2 - 2), kPanel));
}

}  // namespace
