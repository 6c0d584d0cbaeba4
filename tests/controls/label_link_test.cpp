// Links: what a click on a label opens (xdg-open is replaced on PATH by a script that
// records its arguments), the parent's notification instead, clicks on plain labels
// reaching the parent, and the hand cursor over links only.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "label_fixture.h"
#include "platform/base/encoding.h"

using namespace labeltest;

namespace {

// Stands in for xdg-open: each run leaves its arguments, NUL-terminated, in a file of
// its own in $QUILLET_LABEL_CALLS (written aside, then renamed, so a file is whole).
constexpr const char* kFakeOpener = R"(#!/bin/sh
f=$(mktemp "$QUILLET_LABEL_CALLS/.run.XXXXXX") || exit 1
{ printf '%s\0' "$#"; for a in "$@"; do printf '%s\0' "$a"; done; } > "$f"
mv "$f" "$QUILLET_LABEL_CALLS/run.${f##*.}"
)";

class LabelLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the six X's, so this must be a writable array and not
        // a pointer to a literal.
        char templ[] = "/tmp/quillet-label-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        m_dir = templ;
        m_calls = m_dir / "calls";
        std::filesystem::create_directory(m_calls);
        // The temporary stream closes at the end of the statement, so the script is complete on
        // disk before anything can run it.
        std::ofstream(m_dir / "xdg-open") << kFakeOpener;
        ASSERT_EQ(chmod((m_dir / "xdg-open").c_str(), 0755), 0);
        const char* path = getenv("PATH");
        m_oldPath = path ? path : "";
        // The test's directory comes first, so its xdg-open is found before an installed one. The
        // system directories stay because the script needs mktemp and mv.
        setenv("PATH", (m_dir.string() + ":/usr/bin:/bin").c_str(), 1);
        setenv("QUILLET_LABEL_CALLS", m_calls.c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", m_oldPath.c_str(), 1);
        unsetenv("QUILLET_LABEL_CALLS");
        std::error_code ec;
        // The error_code form doesn't throw, so a directory that can't be removed doesn't fail the
        // test.
        std::filesystem::remove_all(m_dir, ec);
    }

    // The argument lists of the finished runs so far.
    std::vector<std::vector<std::string>> Runs() const
    {
        std::vector<std::vector<std::string>> runs;
        for (const auto& entry : std::filesystem::directory_iterator(m_calls)) {
            // A search from position 0 can match only at the start, so this is a prefix test:
            // "run.ab12" is read, while ".run.ab12", still being written, is skipped.
            if (entry.path().filename().string().rfind("run.", 0) != 0)
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::vector<std::string> fields;
            size_t start = 0;
            // Each field ends with a NUL, so arguments may contain spaces and newlines. A run with
            // one argument, "1\0sentinel\0", gives the fields "1" and "sentinel".
            for (size_t end; (end = data.find('\0', start)) != std::string::npos; start = end + 1)
                fields.push_back(data.substr(start, end - start));
            // The first field is the script's own argument count, so a record with a lost or extra
            // argument is reported and left out.
            if (fields.empty() || std::to_string(fields.size() - 1) != fields[0]) {
                ADD_FAILURE() << "a malformed record";
                continue;
            }
            runs.emplace_back(fields.begin() + 1, fields.end());
        }
        return runs;
    }
    // Waits for `n` runs; the opener is started and left to run on its own.
    std::vector<std::vector<std::string>> WaitForRuns(size_t n)
    {
        // The result is ignored: after a timeout the callers compare the list they get and fail on
        // that. With n = 0 it returns at once.
        WaitFor([&] { return Runs().size() >= n; }, 10000);
        return Runs();
    }

    std::filesystem::path m_dir, m_calls;
    std::string m_oldPath;
};

struct LinkCase {
    const char* name;
    std::u16string text;
    std::function<void(CLabel&)> configure;
    // One expected run, without the program's name.
    std::vector<std::string> opened;  // the opener's arguments; empty: nothing opened
};

// Names the case in test listings.
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class LabelLinkClick : public LabelLink, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LabelLinkClick, OpensWhatTheLinkNames)
{
    const LinkCase c = GetParam();
    // The second label is a link that opens "sentinel": once its run is in, a run of the
    // first would have been too.
    LabelWindow w(QSize(320, 80), {{SS_LEFT, c.text, QRect(10, 10, 300, 20)},
                                   {SS_LEFT, u"sentinel", QRect(10, 40, 100, 20)}});
    c.configure(w.Label(0));
    w.Label(1).SetLink(TRUE, FALSE);

    w.Click(0);
    // Waits for the first label's run before the second click, if one is expected. Otherwise there
    // is nothing to wait for.
    auto runs = WaitForRuns(c.opened.empty() ? 0 : 1);
    w.Click(1);
    runs = WaitForRuns(c.opened.empty() ? 1 : 2);
    // Leaves time for a surplus run to be recorded, since the wait above ends as soon as enough
    // have arrived.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    runs = Runs();

    std::vector<std::vector<std::string>> want;
    if (!c.opened.empty())
        want.push_back(c.opened);
    want.push_back({"sentinel"});
    // Directory order is unspecified, so both lists are sorted before they are compared.
    std::sort(runs.begin(), runs.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(runs, want);
    EXPECT_TRUE(w.Parent().m_notifies.empty());
}

// Quotes, command substitution, a pipe, redirection, a newline, a variable and wildcards: a shell
// that interpreted this text would change it or run the touch command. The opener must receive it
// unchanged as a single argument.
const std::u16string kHostile = u"it's \"quoted\"; $(touch /tmp/quillet-label-pwned) `id` & | > x\n$HOME * ?";

INSTANTIATE_TEST_SUITE_P(
    Kinds, LabelLinkClick,
    ::testing::Values(
        LinkCase{"WebOpensItsText", u"https://example.org/quillet", [](CLabel& l) { l.SetLink(TRUE, FALSE); },
                 {"https://example.org/quillet"}},
        LinkCase{"WebOpensItsTargetWhenSet", u"the project's page",
                 [](CLabel& l) { l.SetLinkTarget(u"https://example.org/target").SetLink(TRUE, FALSE); },
                 {"https://example.org/target"}},
        LinkCase{"MailOpensMailtoAndItsText", u"someone@example.org",
                 [](CLabel& l) { l.SetLinkTarget(u"https://example.org/not-for-mail").SetMailLink(TRUE, FALSE); },
                 {"mailto:someone@example.org"}},
        LinkCase{"NoLinkOpensNothing", u"https://example.org/plain", [](CLabel& l) { l.SetLink(FALSE, FALSE); }, {}},
        LinkCase{"LinkThenNoneOpensNothing", u"https://example.org/plain",
                 [](CLabel& l) { l.SetLink(TRUE, FALSE).SetMailLink(FALSE, FALSE); }, {}},
        LinkCase{"AnyTextIsOneArgument", kHostile, [](CLabel& l) { l.SetLink(TRUE, FALSE); },
                 {NativeFromUtf16(kHostile.c_str())}},
        LinkCase{"AnyTextIsOneMailArgument", u"a b;c$(id)\"d\"@example.org", [](CLabel& l) { l.SetMailLink(TRUE, FALSE); },
                 {"mailto:a b;c$(id)\"d\"@example.org"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LabelLink, HostileTextRunsNothing)
{
    // A file left by an earlier run would make the check below fail for no reason.
    std::filesystem::remove("/tmp/quillet-label-pwned");
    LabelWindow w(QSize(320, 40), {{SS_LEFT, kHostile, QRect(10, 10, 300, 20)}});
    w.Label(0).SetLink(TRUE, FALSE);
    w.Click(0);
    // The check comes only after the opener has finished, because testing for the file any sooner
    // would prove nothing.
    ASSERT_EQ(WaitForRuns(1).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists("/tmp/quillet-label-pwned"));
}

struct NotifyCase {
    const char* name;
    std::function<void(CLabel&)> configure;
};

// Names the case in test listings.
void PrintTo(const NotifyCase& c, std::ostream* os) { *os << c.name; }

class LabelLinkNotify : public LabelLink, public ::testing::WithParamInterface<NotifyCase> {};

TEST_P(LabelLinkNotify, ClickNotifiesTheParentOnceAndOpensNothing)
{
    LabelWindow w(QSize(320, 80), {{SS_LEFT, u"https://example.org/notify", QRect(10, 10, 300, 20)},
                                   {SS_LEFT, u"sentinel", QRect(10, 40, 100, 20)}});
    GetParam().configure(w.Label(0));
    w.Label(1).SetLink(TRUE, FALSE);

    w.Click(0);
    // No wait is needed, because Click processes the pending events before it returns. The
    // assertion is fatal because the first element is read next.
    ASSERT_EQ(w.Parent().m_notifies.size(), 1u);
    const auto& n = w.Parent().m_notifies[0];
    // WM_NOTIFY carries the sender's control id in wParam and again in idFrom; for label 0 that is
    // 1001.
    EXPECT_EQ(n.wParam, static_cast<WPARAM>(LabelWindow::ControlId(0)));
    EXPECT_EQ(n.hdr.hwndFrom, w.Control(0));
    EXPECT_EQ(n.hdr.idFrom, static_cast<UINT_PTR>(LabelWindow::ControlId(0)));
    // Checked as a number as well as by name, so a changed constant is noticed.
    EXPECT_EQ(n.hdr.code, 0x8200u);
    EXPECT_EQ(n.hdr.code, NM_LINKCLICK);
    EXPECT_EQ(w.Parent().m_nClicks, 0);

    w.Click(1);
    WaitForRuns(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Only the second label's run is there, so the notification took the place of opening the
    // first link.
    EXPECT_EQ(Runs(), (std::vector<std::vector<std::string>>{{"sentinel"}}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, LabelLinkNotify,
                         ::testing::Values(NotifyCase{"Web", [](CLabel& l) { l.SetLink(TRUE, TRUE); }},
                                           NotifyCase{"Mail", [](CLabel& l) { l.SetMailLink(TRUE, TRUE); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LabelLink, PlainLabelsLetClicksThroughToTheParent)
{
    LabelWindow w(QSize(320, 80), {{SS_LEFT, u"plain", QRect(10, 10, 100, 20)},
                                   {SS_LEFT, u"https://example.org/", QRect(10, 40, 200, 20)}});
    w.Label(0).SetTransparent(TRUE);
    w.Label(1).SetLink(TRUE, FALSE).SetTransparent(TRUE);
    // A static control without SS_NOTIFY is transparent to mouse hit tests, so the window beneath
    // gets the click.
    EXPECT_EQ(w.Label(0).GetStyle() & SS_NOTIFY, 0u);
    EXPECT_EQ(w.Label(1).GetStyle() & SS_NOTIFY, SS_NOTIFY);

    w.Click(0);
    EXPECT_EQ(w.Parent().m_nClicks, 1);
    w.Click(1);
    // Still 1: the link took this click itself, although it is drawn transparent too.
    EXPECT_EQ(w.Parent().m_nClicks, 1);
    EXPECT_EQ(WaitForRuns(1).size(), 1u);

    // Taking the link away gives the clicks back to the parent.
    w.Label(1).SetLink(FALSE, FALSE);
    EXPECT_EQ(w.Label(1).GetStyle() & SS_NOTIFY, 0u);
    w.Click(1);
    EXPECT_EQ(w.Parent().m_nClicks, 2);
}

TEST(LabelCursor, TheHandShowsOnlyOverLinks)
{
    const HCURSOR hand = ::LoadCursor(nullptr, IDC_HAND);
    ASSERT_NE(hand, nullptr);
    // As the About window sets its labels up: two links with the hand, plain labels without.
    LabelWindow w(QSize(320, 120), {{SS_LEFT, u"https://example.org/", QRect(10, 10, 200, 20)},
                                    {SS_LEFT, u"Email:", QRect(10, 40, 60, 20)},
                                    {SS_LEFT, u"someone@example.org", QRect(80, 40, 200, 20)},
                                    {SS_LEFT, u"notice", QRect(10, 70, 200, 20)}});
    w.Label(0).SetLink(TRUE, FALSE).SetLinkCursor(hand).SetTransparent(TRUE);
    w.Label(1).SetTransparent(TRUE);
    w.Label(2).SetMailLink(TRUE, FALSE).SetLinkCursor(hand).SetTransparent(TRUE);
    w.Label(3).SetTransparent(TRUE);

    // Links and plain labels alternate, so the cursor has to change in both directions, and the
    // return to label 0 shows that the hand comes back.
    const struct {
        size_t label;
        bool hand;
    } path[] = {{0, true}, {1, false}, {2, true}, {3, false}, {0, true}};
    for (const auto& step : path) {
        w.MoveMouseOver(step.label);
        EXPECT_EQ(::GetCursor() == hand, step.hand) << "over label " << step.label;
    }
    // Outside every label: the widest ends at x = 280 and the lowest at y = 90.
    w.MoveMouseTo(QPoint(300, 110));
    EXPECT_NE(::GetCursor(), hand) << "over the window's own background";
}

}  // namespace
