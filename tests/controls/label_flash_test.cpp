// Flashing: the phase a flash starts in, the timer that drives it, the colour text
// flashes to, and what a background flash looks like (the background comes and goes,
// showing the parent in its off phase).
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtTest/qtestsystem.h>

#include <functional>
#include <ostream>
#include <string>

#include "label_fixture.h"
#include "platform/gdi/gdi.h"

using namespace labeltest;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr const char16_t* kText = u"Flash";

// The label as it should look: `background` (none: the parent shows) and the text in
// `text`.
QImage Expected(LabelWindow& w, QSize size, COLORREF background, COLORREF text)
{
    return Render(size, [&](CDC& dc, CRect rc) {
        CBrush brush(background);
        dc.FillRect(rc, &brush);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(text);
        dc.SelectObject(&w.Label(0).m_font);
        dc.DrawText(CString(kText), rc, DT_LEFT | DT_WORDBREAK);
    });
}

// A window with one label "Flash"; `Tick` stands in for the flash timer, which the
// tests that drive the phase by hand stop right after it starts.
class LabelFlash : public ::testing::Test {
protected:
    LabelWindow w{QSize(160, 60), {{SS_LEFT, kText, QRect(10, 10, 100, 30)}}};
    CTestLabel& label() { return w.Label(0); }
    void StopTimer() { ::KillTimer(w.Control(0), 1); }
    void Tick() { ::SendMessageW(w.Control(0), WM_TIMER, 1, 0); }
    QImage Shown()
    {
        w.Repaint(0);
        return w.GrabLabel(0);
    }
    QImage Looks(COLORREF background, COLORREF text) { return Expected(w, w.Rect(0).size(), background, text); }
};

TEST_F(LabelFlash, StartsHiddenAndTheFirstTickAfterHalfASecondShowsTheText)
{
    label().SetBkColor(kWhite, 0, FALSE).SetTextColor(kBlack);
    QElapsedTimer clock;
    clock.start();
    label().FlashText(TRUE);
    const QImage off = Shown();
    const qint64 offAt = clock.elapsed();
    // The off phase draws the text in the background's colour.
    EXPECT_EQ(CountColour(off, kWhite), off.width() * off.height());

    ASSERT_TRUE(WaitFor([&] { return label().m_nTimerTicks > 0; }));
    const qint64 tickAt = clock.elapsed();
    const QImage on = w.GrabLabel(0);
    label().FlashText(FALSE);

    // A timer may run up to 5% early; it never comes at once.
    if (offAt < 400) {
        EXPECT_GE(tickAt, 450);
    }
    EXPECT_EQ(CountDifferent(on, Looks(kWhite, kBlack)), 0);
}

TEST_F(LabelFlash, StartingTwiceLeavesOneTimer)
{
    label().SetBkColor(kWhite, 0, FALSE).SetTextColor(kBlack);
    label().FlashText(TRUE).FlashText(TRUE);
    ASSERT_TRUE(WaitFor([&] { return label().m_nTimerTicks > 0; }));
    // A second timer of the same period would tick within moments and hide the text again.
    QTest::qWait(150);
    EXPECT_EQ(label().m_nTimerTicks, 1);
    EXPECT_EQ(CountDifferent(Shown(), Looks(kWhite, kBlack)), 0);
    label().FlashText(FALSE);
}

TEST_F(LabelFlash, StartingAgainRestartsInTheOffPhase)
{
    label().SetBkColor(kWhite, 0, FALSE).SetTextColor(kBlack);
    label().FlashText(TRUE);
    StopTimer();
    Tick();
    ASSERT_EQ(CountDifferent(Shown(), Looks(kWhite, kBlack)), 0);
    label().FlashText(TRUE);
    StopTimer();
    const QImage again = Shown();
    EXPECT_EQ(CountColour(again, kWhite), again.width() * again.height());
}

// The colour text flashes to: the solid background's, or black where there is no
// solid brush (a gradient, or never set), in transparent mode too.
struct FlashColourCase {
    const char* name;
    std::function<void(CLabel&)> configure;
    COLORREF background;  // what lies behind the text
    COLORREF flash;       // the text's colour in the off phase
};

// Names the case in test listings.
void PrintTo(const FlashColourCase& c, std::ostream* os) { *os << c.name; }

class LabelFlashColour : public LabelFlash, public ::testing::WithParamInterface<FlashColourCase> {};

TEST_P(LabelFlashColour, OffPhaseTextThenItsOwnColour)
{
    const FlashColourCase c = GetParam();
    label().SetTextColor(kRed);
    c.configure(label());
    label().FlashText(TRUE);
    StopTimer();
    EXPECT_EQ(CountDifferent(Shown(), Looks(c.background, c.flash)), 0) << "off phase";
    Tick();
    EXPECT_EQ(CountDifferent(Shown(), Looks(c.background, kRed)), 0) << "on phase";
    Tick();
    EXPECT_EQ(CountDifferent(Shown(), Looks(c.background, c.flash)), 0) << "off again";
}

INSTANTIATE_TEST_SUITE_P(
    Backgrounds, LabelFlashColour,
    ::testing::Values(
        FlashColourCase{"SolidBrush", [](CLabel& l) { l.SetBkColor(kWhite, 0, FALSE); }, kWhite, kWhite},
        FlashColourCase{"GradientHasNoBrush",
                        [](CLabel& l) { l.SetBkColor(kGreen, 0, FALSE).SetBkColor(kWhite, kWhite, TRUE); }, kWhite,
                        kBlack},
        FlashColourCase{"TransparentWithoutBrush", [](CLabel& l) { l.SetTransparent(TRUE); }, kParentColour, kBlack},
        FlashColourCase{"TransparentWithBrush", [](CLabel& l) { l.SetBkColor(kGreen, 0, FALSE).SetTransparent(TRUE); },
                        kParentColour, kGreen}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LabelFlash, BackgroundComesAndGoes)
{
    label().SetBkColor(kGreen, 0, FALSE).SetTextColor(kBlack);
    label().FlashBackground(TRUE);
    StopTimer();
    // Off: as if transparent, the parent beneath the text.
    EXPECT_EQ(CountDifferent(Shown(), Looks(kParentColour, kBlack)), 0) << "off phase";
    Tick();
    EXPECT_EQ(CountDifferent(Shown(), Looks(kGreen, kBlack)), 0) << "on phase";
    Tick();
    EXPECT_EQ(CountDifferent(Shown(), Looks(kParentColour, kBlack)), 0) << "off again";
}

TEST_F(LabelFlash, BackgroundFlashRunsOnTheTimer)
{
    label().SetBkColor(kGreen, 0, FALSE).SetTextColor(kBlack);
    label().FlashBackground(TRUE);
    ASSERT_TRUE(WaitFor([&] { return label().m_nTimerTicks >= 2; }));
    label().FlashBackground(FALSE);
    EXPECT_EQ(CountDifferent(Shown(), Looks(kGreen, kBlack)), 0);
}

// Stopping in the off phase repaints nothing, but the next repaint is the normal look,
// whichever call stops the flash.
struct StopCase {
    const char* name;
    CLabel& (CLabel::*start)(BOOL);
    CLabel& (CLabel::*stop)(BOOL);
};

// Names the case in test listings.
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class LabelFlashStop : public LabelFlash, public ::testing::WithParamInterface<StopCase> {};

TEST_P(LabelFlashStop, NextRepaintIsNormal)
{
    const StopCase c = GetParam();
    label().SetBkColor(kGreen, 0, FALSE).SetTextColor(kBlack);
    (label().*c.start)(TRUE);
    StopTimer();
    ASSERT_GT(CountDifferent(Shown(), Looks(kGreen, kBlack)), 0) << "not in the off phase";
    (label().*c.stop)(FALSE);
    EXPECT_EQ(CountDifferent(Shown(), Looks(kGreen, kBlack)), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, LabelFlashStop,
    ::testing::Values(StopCase{"Text", &CLabel::FlashText, &CLabel::FlashText},
                      StopCase{"Background", &CLabel::FlashBackground, &CLabel::FlashBackground},
                      StopCase{"TextByBackground", &CLabel::FlashText, &CLabel::FlashBackground},
                      StopCase{"BackgroundByText", &CLabel::FlashBackground, &CLabel::FlashText}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
