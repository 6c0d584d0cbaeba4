// The About window (offscreen): its place over the main window, its links, and the
// click anywhere else that closes it. xdg-open is replaced on PATH by a script that
// records what it was asked to open.
#include <sys/stat.h>

#include <QtGui/QAccessible>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "app/about_dlg.h"
#include "platform/user/dialog_template.h"
#include "tests/app/app_fixture.h"

using namespace apptest;

namespace {

// Stands in for xdg-open: appends its one argument and a newline to $QUILLET_OPENED.
constexpr const char* kFakeOpener = "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$QUILLET_OPENED\"\n";

class AboutWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before it is made executable and run.
        std::ofstream(m_dir.Path() / "xdg-open") << kFakeOpener;
        ASSERT_EQ(chmod((m_dir.Path() / "xdg-open").c_str(), 0755), 0);
        const char* path = std::getenv("PATH");
        m_oldPath = path ? path : "";
        // The test's folder comes first, so its xdg-open is found before an installed one; the
        // system folders stay because the script needs /bin/sh.
        setenv("PATH", (m_dir.Path().native() + ":/usr/bin:/bin").c_str(), 1);
        setenv("QUILLET_OPENED", (m_dir.Path() / "opened").c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", m_oldPath.c_str(), 1);
        unsetenv("QUILLET_OPENED");
    }
    // Gives an empty string when the file does not exist yet, so "nothing was opened" compares
    // equal to "".
    std::string Opened() const
    {
        std::ifstream in(m_dir.Path() / "opened");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    TempDir m_dir;
    std::string m_oldPath;
};

// The window's own template: a popup of 171 x 78 dialog units.
TEST_F(AboutWindow, TakesItsSizeFromTheTemplateAndShowsItsTexts)
{
    std::optional<DialogTemplate> t = LoadDialogTemplate(IDD_ABOUTBOX);
    ASSERT_TRUE(t);
    CAboutDlg dlg;
    INT_PTR result = RunScript(dlg, {[&] {
                                         // Turns the template's dialog units into pixels in place.
                                         // The units depend on the dialog's font, so this is done
                                         // while the window exists. Comparing with the window
                                         // rectangle also shows that no frame adds to the size.
                                         CRect frame(0, 0, t->cx, t->cy);
                                         ::MapDialogRect(dlg.m_hWnd, &frame);
                                         CRect window;
                                         ::GetWindowRect(dlg.m_hWnd, &window);
                                         EXPECT_EQ(window.Size(), frame.Size());
                                         EXPECT_TRUE(::IsWindowVisible(dlg.m_hWnd));
                                         EXPECT_EQ(WindowText(::GetDlgItem(dlg.m_hWnd, IDC_ABOUT_TITLE)), u"MD5 V1.0");
                                         EXPECT_EQ(WindowText(::GetDlgItem(dlg.m_hWnd, IDC_ABOUT_EMAIL_CAPTION)), u"Email:");
                                         dlg.EndDialog(IDOK);
                                         return true;
                                     }});
    EXPECT_EQ(result, IDOK);
}

struct ClickCase {
    const char* name;
    int id;      // the control clicked (its centre); 0: the point below
    int x, y;    // in dialog units, when id is 0
    bool closes;
    const char* opened;  // what the click hands to xdg-open, or ""
};
// GoogleTest finds this by argument lookup and prints the case's name in failures instead of its
// raw bytes.
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }


// A screen reader's Press on a link opens it as a click does, and the window stays.
TEST_F(AboutWindow, PressingALinkOpensItAsAClickDoes)
{
    CAboutDlg dlg;
    auto press = [&](int id) {
        // The id is copied because the step runs after press has returned; the dialog is held by
        // reference and outlives the script.
        return [&dlg, id] {
            QWidget* w = WidgetOf(::GetDlgItem(dlg.m_hWnd, id));
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            EXPECT_EQ(a->role(), QAccessible::Link);
            a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            return true;
        };
    };
    // The opener is a separate process, so the steps after each press wait for its line in the
    // file. The file is only appended to: the second comparison expects both lines, in order, and
    // would fail if a link had opened twice.
    INT_PTR result = RunScript(dlg,
                               {press(IDC_ABOUT_WEBLINK), [&] { return Opened() == "https://quillet.test\n"; },
                                press(IDC_ABOUT_EMAIL),
                                [&] { return Opened() == "https://quillet.test\nmailto:hi@quillet.test\n"; },
                                [&] {
                                    dlg.EndDialog(IDCANCEL);
                                    return true;
                                }},
                               5000);
    EXPECT_EQ(result, IDCANCEL) << "the window stayed open until the script ended it";
}

class AboutWindowClick : public AboutWindow, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(AboutWindowClick, ClosesUnlessALinkTookIt)
{
    const ClickCase c = GetParam();
    CAboutDlg dlg;
    // The opener ends each entry with a newline, so one is added here; a case that opens nothing
    // expects the empty string.
    std::string expectOpened = *c.opened ? std::string(c.opened) + "\n" : "";
    bool stayed = false;
    std::vector<Step> steps = {[&] {
                                   CPoint at;
                                   // A control's centre is known in screen pixels and is mapped to
                                   // the dialog's client area; a bare point is given in dialog
                                   // units and converted. Either way the click is aimed at the
                                   // dialog with client coordinates.
                                   if (c.id) {
                                       CRect r;
                                       ::GetWindowRect(::GetDlgItem(dlg.m_hWnd, c.id), &r);
                                       CPoint centre = r.CenterPoint();
                                       ::ScreenToClient(dlg.m_hWnd, &centre);
                                       at = centre;
                                   } else {
                                       at = DluToPixels(dlg.m_hWnd, c.x, c.y);
                                   }
                                   ClickAt(dlg.m_hWnd, at);
                                   return true;
                               }};
    // A closing click ends the dialog by itself, so only the link cases need more steps: wait for
    // the opener, then leave time for an unwanted close to show, and only then end the window.
    if (!c.closes) {
        steps.push_back([&] { return Opened() == expectOpened; });
        steps.push_back(Pause(200));
        steps.push_back([&] {
            stayed = true;
            // Differs from the IDOK that a closing click gives, so the result tells who ended the
            // window.
            dlg.EndDialog(IDCANCEL);
            return true;
        });
    }
    INT_PTR result = RunScript(dlg, steps, 5000);
    if (c.closes) {
        EXPECT_EQ(result, IDOK);
    } else {
        EXPECT_TRUE(stayed) << "a click on a link leaves the window open";
        EXPECT_EQ(result, IDCANCEL);
    }
    // Checked for both kinds of case: a click that closes the window must not have opened
    // anything.
    EXPECT_EQ(Opened(), expectOpened);
}

// Covers plain texts, bare panel and margin, which close, and the two links, which do not. The
// mail caption closes although it stands for the same address as the link. The last argument makes
// the names part of the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Places, AboutWindowClick,
    ::testing::Values(ClickCase{"Title", IDC_ABOUT_TITLE, 0, 0, true, ""},
                      ClickCase{"Notice", IDC_ABOUT_NOTICE, 0, 0, true, ""},
                      ClickCase{"EmailCaption", IDC_ABOUT_EMAIL_CAPTION, 0, 0, true, ""},
                      ClickCase{"EmptyPanel", 0, 100, 15, true, ""},
                      ClickCase{"Margin", 0, 3, 3, true, ""},
                      ClickCase{"WebLink", IDC_ABOUT_WEBLINK, 0, 0, false, "https://quillet.test"},
                      ClickCase{"MailLink", IDC_ABOUT_EMAIL, 0, 0, false, "mailto:hi@quillet.test"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
