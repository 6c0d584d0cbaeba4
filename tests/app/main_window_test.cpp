// The program's main window as a user meets it (offscreen): its size and place from
// template 102, the hint in the path line, drops from the desktop, the keys that end
// it, moving it by its background, and the About entry of its system menu.
#include <dirent.h>

#include <QtCore/QMimeData>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <optional>

#include "app/quillet_dlg.h"
#include "platform/mfc/menu.h"
#include "platform/user/dialog_template.h"
#include "platform/user/dragdrop_p.h"
#include "tests/app/app_fixture.h"

using namespace apptest;

namespace {

const std::u16string kHint = u"拖动文件或目录到窗口来计算MD5";

HWND Item(const CDialog& dlg, int id)
{
    return ::GetDlgItem(dlg.m_hWnd, id);
}

std::u16string ResultText(const CDialog& dlg)
{
    return WindowText(Item(dlg, IDC_EDIT_RESULT));
}

// For readable failure messages. An unpaired surrogate has no UTF-8 form and is replaced, so exact
// comparisons are made on the UTF-16 text instead.
std::string Utf8(const std::u16string& s)
{
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())).toStdString();
}

// The separator stands between lines only, with none after the last: {a, b} gives "a\r\nb", and an
// empty list gives an empty text.
std::u16string Lines(const std::vector<std::u16string>& newestFirst)
{
    std::u16string text;
    for (const auto& line : newestFirst)
        text += (text.empty() ? u"" : u"\r\n") + line;
    return text;
}

TEST(MainWindow, TakesItsSizeAndControlsFromTheTemplateCentredOnTheScreen)
{
    std::optional<DialogTemplate> t = LoadDialogTemplate(IDD_QUILLET_DIALOG);
    ASSERT_TRUE(t);
    CQuilletDlg dlg;
    RunScript(dlg, {[&] {
                        // The template counts in dialog units, so its rectangle goes through
                        // MapDialogRect of the live window before it is compared with pixels.
                        CRect frame(t->x, t->y, t->x + t->cx, t->y + t->cy);
                        ::MapDialogRect(dlg.m_hWnd, &frame);
                        CRect window;
                        ::GetWindowRect(dlg.m_hWnd, &window);
                        EXPECT_EQ(window.Size(), frame.Size()) << "no frame or caption adds to the template's size";

                        QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
                        CPoint centre = window.CenterPoint();
                        // One pixel of slack covers rounding. For an area 800 wide from 0,
                        // QRect::center gives (0 + 799) / 2 = 399, while a window filling it has
                        // its centre at 400.
                        EXPECT_LE(std::abs(centre.x - avail.center().x()), 1);
                        EXPECT_LE(std::abs(centre.y - avail.center().y()), 1);

                        for (const DialogItemTemplate& item : t->items) {
                            SCOPED_TRACE(item.id);
                            HWND h = Item(dlg, item.id);
                            // EXPECT with a continue, since the ASSERT macros return without a
                            // value and cannot be used in a lambda that returns bool. A missing
                            // control is reported and the others are still checked.
                            EXPECT_NE(h, nullptr);
                            if (!h)
                                continue;
                            // Both sides are brought to client pixels of the dialog: the
                            // template's from dialog units, the control's from screen positions,
                            // one corner at a time.
                            CRect want(item.x, item.y, item.x + item.cx, item.y + item.cy);
                            ::MapDialogRect(dlg.m_hWnd, &want);
                            CRect got;
                            ::GetWindowRect(h, &got);
                            ::ScreenToClient(dlg.m_hWnd, reinterpret_cast<POINT*>(&got.left));
                            ::ScreenToClient(dlg.m_hWnd, reinterpret_cast<POINT*>(&got.right));
                            EXPECT_EQ(got, want);
                        }
                        return true;
                    },
                    [&] {
                        dlg.EndDialog(0);
                        return true;
                    }});
}

TEST(MainWindow, PathLineShowsTheHintUntilTheFirstPath)
{
    // Declared before the dialog, so it is destroyed after it and the folder exists for as long as
    // the window does.
    TempDir dir;
    auto file = dir.File("first.txt", "first");
    CQuilletDlg dlg;
    // The first step polls until the hint is there. After the pause the text is checked again,
    // which catches a hint that shows only briefly.
    RunScript(dlg, {[&] { return WindowText(Item(dlg, IDC_EDIT_PATH)) == kHint; },
                    Pause(200),
                    [&] {
                        EXPECT_EQ(WindowText(Item(dlg, IDC_EDIT_PATH)), kHint) << "the hint goes only for a path";
                        EXPECT_EQ(ResultText(dlg), u"");
                        // The path goes in as a drop message. SendMessage returns after the window
                        // has handled it, but the digest may come later, so the next step polls
                        // the result box.
                        HDROP drop = quillet::user::MakeDropRecord({Wide(file)});
                        ::SendMessageW(dlg.m_hWnd, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
                        return true;
                    },
                    [&] { return !ResultText(dlg).empty(); },
                    [&] {
                        EXPECT_NE(WindowText(Item(dlg, IDC_EDIT_PATH)), kHint);
                        dlg.EndDialog(0);
                        return true;
                    }});
}

// The names of a folder in the order the file system lists them (the worker's order).
std::vector<std::string> Listing(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list.
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// Every byte but the unreserved ones and '/' as %XX, as file managers write paths.
QByteArray PercentEncoded(const std::string& bytes)
{
    QByteArray out;
    // Unsigned, because std::isalnum is undefined for negative values and a plain char may be
    // signed. A space becomes "%20" and the byte 0xFF becomes "%FF".
    for (unsigned char c : bytes) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~')
            out += static_cast<char>(c);
        else
            out += "%" + QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
    }
    return out;
}

// A drop from the file manager: the text/uri-list of several files and folders lands
// on the result box (the window takes drops anywhere on it).
TEST(MainWindow, DropOfFilesAndFoldersTogetherIsHashedInTheShellsOrder)
{
    TempDir dir;
    // Files and folders alternate, so a worker that took all the files first would give another
    // order. The folders have no content of their own, and one file name holds a byte that is not
    // valid UTF-8.
    std::vector<std::pair<std::filesystem::path, std::string>> items = {
        {dir.File("one.txt", "1"), "1"},
        {dir.Path() / "folder a", ""},
        {dir.File(std::string("two \xFF.bin"), "22"), "22"},
        {dir.Path() / "folder b", ""},
        {dir.File("three.txt", "333"), "333"},
    };
    // File creates the parent folders, so both folders come into being here. This must happen
    // before the loop below asks is_directory and lists them.
    dir.File("folder a/x.txt", "ax");
    dir.File("folder a/y.txt", "ay");
    dir.File("folder b/z.txt", "bz");

    // What each path stands for, in the order the worker takes them.
    std::vector<std::u16string> newestFirst;
    // Each line is put at the front, because the result box shows the newest first: "one.txt" is
    // added first and ends up last, "three.txt" ends up on top.
    auto add = [&](const std::filesystem::path& p, const std::string& content) {
        newestFirst.insert(newestFirst.begin(), Md5Upper(content) + u"\t" + Wide(p.filename()));
    };
    // Written by hand: QUrl works on text and would turn the byte that is not UTF-8
    // into U+FFFD.
    QByteArray uriList;
    for (const auto& [path, content] : items) {
        uriList += "file://" + PercentEncoded(path.native()) + "\r\n";
        // A folder gives no line itself; its files take its place between the neighbours in the
        // list. One level is enough, as the folders here hold only files.
        if (std::filesystem::is_directory(path)) {
            for (const std::string& name : Listing(path)) {
                std::string c;
                // Reads the first line only, which is the whole content, since none of these files
                // holds a line break.
                std::getline(std::ifstream(path / name), c);
                add(path / name, c);
            }
        } else {
            add(path, content);
        }
    }

    CQuilletDlg dlg;
    // Kept outside the script so that the last text seen can still be compared after the window is
    // gone.
    std::u16string seen;
    RunScript(dlg, {[&] {
                        QWidget* top = WidgetOf(dlg.m_hWnd);
                        CRect box;
                        ::GetWindowRect(Item(dlg, IDC_EDIT_RESULT), &box);
                        // The point goes from the screen to the top-level widget, and from there
                        // to the child under it, because a Qt event carries positions relative to
                        // its receiver.
                        QPoint at = top->mapFromGlobal(QPoint(box.CenterPoint().x, box.CenterPoint().y));
                        QWidget* target = top->childAt(at);
                        EXPECT_NE(target, nullptr);
                        if (!target)
                            target = top;
                        QPoint local = target->mapFrom(top, at);
                        QMimeData mime;
                        mime.setData(QStringLiteral("text/uri-list"), uriList);
                        // The enter event must come before the drop: Qt offers it to the target
                        // and then its parents until one accepts, and that widget gets the drop
                        // that follows.
                        QDragEnterEvent enter(local, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                        QApplication::sendEvent(target, &enter);
                        EXPECT_TRUE(enter.isAccepted()) << "the window takes file drops";
                        QDropEvent drop(QPointF(local), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                        QApplication::sendEvent(target, &drop);
                        return true;
                    },
                    [&] {
                        // Files are hashed while the script runs, so the text grows over several
                        // ticks. The step passes only when the whole text matches, order included.
                        seen = ResultText(dlg);
                        return seen == Lines(newestFirst);
                    },
                    [&] {
                        dlg.EndDialog(0);
                        return true;
                    }});
    // If the step above never passed, RunScript has already failed the test; this comparison then
    // shows how the two texts differ.
    EXPECT_EQ(Utf8(seen), Utf8(Lines(newestFirst)));
}

// One way of ending the window: `act` gets the dialog's handle, and `result` is the code that
// DoModal must return. The button's code is 0, unlike the IDCANCEL of Esc, Alt+F4 and the system
// menu.
struct EndCase {
    // Becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores, so "AltF4" has no plus sign. It must be unique within its suite.
    const char* name;
    std::function<void(HWND)> act;
    INT_PTR result;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type. Without it a failure would print the raw bytes of the struct.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }


void Key(HWND hDlg, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // Keys go to the focused widget, as real ones do, so a focused control sees them before the
    // dialog. The top-level widget takes them when nothing has the focus.
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : WidgetOf(hDlg), key, mods);
}

class MainWindowEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(MainWindowEnds, LikeTheCloseButton)
{
    CQuilletDlg dlg;
    // The script is complete once `act` has returned. If the window stays open all the same, the
    // deadline ends it with -2, which matches no case.
    INT_PTR result = RunScript(dlg, {[&] {
                                   GetParam().act(dlg.m_hWnd);
                                   return true;
                               }});
    EXPECT_EQ(result, GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MainWindowEnds,
    ::testing::Values(EndCase{"Enter", [](HWND h) { Key(h, Qt::Key_Return); }, IDOK},
                      EndCase{"Esc", [](HWND h) { Key(h, Qt::Key_Escape); }, IDCANCEL},
                      EndCase{"AltF4", [](HWND h) { Key(h, Qt::Key_F4, Qt::AltModifier); }, IDCANCEL},
                      EndCase{"SystemMenuClose", [](HWND h) { ::PostMessageW(h, WM_SYSCOMMAND, SC_CLOSE, 0); },
                              IDCANCEL},
                      EndCase{"CloseButton",
                              [](HWND h) {
                                  // GetWindowRect answers in screen positions and ClickAt wants
                                  // them relative to the window, so both corners are converted
                                  // before the centre is taken.
                                  CRect r;
                                  ::GetWindowRect(::GetDlgItem(h, IDC_BUTTON_CLOSE), &r);
                                  ::ScreenToClient(h, reinterpret_cast<POINT*>(&r.left));
                                  ::ScreenToClient(h, reinterpret_cast<POINT*>(&r.right));
                                  ClickAt(h, r.CenterPoint());
                              },
                              0}),
    [](const auto& info) { return std::string(info.param.name); });

struct MoveCase {
    const char* name;
    int x, y;  // where the press lands, in dialog units
    // Whether a drag from this point should carry the window along.
    bool moves;
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }


class MainWindowPress : public ::testing::TestWithParam<MoveCase> {};

// Without a window manager (offscreen) the window is moved by the layer itself.
TEST_P(MainWindowPress, MovesTheWindowOnlyFromTheBackgroundAndLabels)
{
    const MoveCase c = GetParam();
    const QPoint delta(37, 23);
    CQuilletDlg dlg;
    QPoint before;
    // Input goes through the window, at global positions mapped to wherever the window
    // is at that moment.
    auto window = [&] { return WidgetOf(dlg.m_hWnd)->windowHandle(); };
    // Has to be worked out anew for each event, as the window may have moved. Once it has followed
    // the pointer by (19, 12), the final point lies only (18, 11) from the pressed spot in window
    // positions, though (37, 23) away on the screen.
    auto local = [&](QPoint global) { return global - window()->position(); };
    QPoint start;
    RunScript(dlg, {[&] {
                        // Read before the press, so that the last step measures the whole move.
                        before = WidgetOf(dlg.m_hWnd)->pos();
                        CPoint p = DluToPixels(dlg.m_hWnd, c.x, c.y);
                        start = window()->position() + QPoint(p.x, p.y);
                        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, local(start));
                        return true;
                    },
                    Pause(30),  // the posted caption press is served
                    [&] {
                        // A point on the way, so the window is dragged in two parts. QPoint rounds
                        // the division: (37, 23) / 2 gives (19, 12). Only the end point decides
                        // the result.
                        QTest::mouseMove(window(), local(start + delta / 2));
                        return true;
                    },
                    Pause(10),
                    [&] {
                        QTest::mouseMove(window(), local(start + delta));
                        // Released where the last move ended, so the release adds no distance of
                        // its own.
                        QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, local(start + delta));
                        return true;
                    },
                    Pause(30),
                    [&] {
                        QPoint moved = WidgetOf(dlg.m_hWnd)->pos() - before;
                        // Exact, without slack: the window must follow the pointer by the full
                        // distance, or stay where it was.
                        EXPECT_EQ(moved, c.moves ? delta : QPoint(0, 0));
                        dlg.EndDialog(0);
                        return true;
                    }});
}

// The points cover the bare background, two labels and the two text boxes. In the boxes a drag
// must leave the window in place.
INSTANTIATE_TEST_SUITE_P(Places, MainWindowPress,
                         ::testing::Values(MoveCase{"Background", 150, 6, true},
                                           MoveCase{"TitleLabel", 20, 6, true},
                                           MoveCase{"PathCaption", 10, 22, true},
                                           MoveCase{"ResultBox", 150, 70, false},
                                           MoveCase{"PathLine", 150, 22, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MainWindowSystemMenu, EndsWithTheAboutEntryAfterASeparator)
{
    CQuilletDlg dlg;
    RunScript(dlg, {[&] {
                        // FALSE asks for the window's current menu; TRUE would reset it to the
                        // default one and lose the added entry.
                        CMenu* menu = CWnd::FromHandle(dlg.m_hWnd)->GetSystemMenu(FALSE);
                        EXPECT_NE(menu, nullptr);
                        // A null menu has been reported above; the checks are skipped but
                        // EndDialog still runs, so the test need not wait for the deadline.
                        if (menu) {
                            UINT n = menu->GetMenuItemCount();
                            EXPECT_GE(n, 2u);
                            // Positions count from 0, so the last entry is n - 1 and the separator
                            // before it n - 2.
                            EXPECT_TRUE(menu->GetMenuState(n - 2, MF_BYPOSITION) & MF_SEPARATOR);
                            EXPECT_EQ(menu->GetMenuItemID(static_cast<int>(n - 1)), IDM_SYSMENU_ABOUT);
                            CString text;
                            menu->GetMenuString(n - 1, text, MF_BYPOSITION);
                            EXPECT_EQ(std::u16string(text.GetString()), u"关于 MD5(&A)...");
                        }
                        dlg.EndDialog(0);
                        return true;
                    }});
}

// The About command opens the About window modally; the worker's messages are served
// meanwhile, so a drop made while it is open is hashed before it closes.
TEST(MainWindowSystemMenu, AboutCommandOpensTheAboutWindowWhileHashingGoesOn)
{
    TempDir dir;
    auto file = dir.File("while about.txt", "hashed while the About window is open");
    CQuilletDlg dlg;
    // Filled in by the polling step and read by the later ones. The lambdas hold it by reference,
    // which is valid because RunScript returns only after the script has stopped.
    HWND about = nullptr;
    // The command is posted, not sent: a sent one would open the modal window within this step,
    // which could not return until that window closed, and the script would stand still.
    RunScript(dlg, {[&] {
                        // The system keeps the low four bits of a command for itself.
                        ::PostMessageW(dlg.m_hWnd, WM_SYSCOMMAND, IDM_SYSMENU_ABOUT | 0x3, 0);
                        return true;
                    },
                    [&] {
                        // Until the About window opens, this can still be the main window or null,
                        // so both are ruled out.
                        about = TopModal();
                        return about && about != dlg.m_hWnd;
                    },
                    [&] {
                        EXPECT_TRUE(::IsWindowVisible(about));
                        // A modal window disables its owner. The drop is therefore sent straight
                        // to the main window as a message, not as mouse input.
                        EXPECT_FALSE(::IsWindowEnabled(dlg.m_hWnd)) << "the About window is modal";
                        HDROP drop = quillet::user::MakeDropRecord({Wide(file)});
                        ::SendMessageW(dlg.m_hWnd, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
                        return true;
                    },
                    [&] { return !ResultText(dlg).empty(); },
                    [&] {
                        EXPECT_TRUE(::IsWindow(about)) << "still open while the file was hashed";
                        // The only file so far, so the text is a single line: the digest, a tab
                        // and the file name. The literal must equal the content written at the
                        // start of the test.
                        EXPECT_EQ(ResultText(dlg), Md5Upper("hashed while the About window is open") + u"\twhile about.txt");
                        ClickAt(about, CPoint(3, 3));  // the margin of the gradient closes it
                        return true;
                    },
                    [&] { return !::IsWindow(about) && TopModal() == dlg.m_hWnd; },
                    [&] {
                        // The owner must be usable again once the modal window has gone.
                        EXPECT_TRUE(::IsWindowEnabled(dlg.m_hWnd));
                        dlg.EndDialog(0);
                        return true;
                    }});
}

struct PlaceCase {
    const char* name;
    bool moveMainOffScreen;  // the main window's top-left corner put beyond the screen's
};
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }


class AboutWindowPlace : public ::testing::TestWithParam<PlaceCase> {};

// Centred over the main window, and moved as far as needed to lie on the screen.
TEST_P(AboutWindowPlace, CentredOverTheMainWindowInsideTheWorkArea)
{
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    CQuilletDlg dlg;
    HWND about = nullptr;
    RunScript(dlg, {[&] {
                        // Half the width and height go beyond the corner, so the main window's
                        // centre falls on the corner itself: 400 wide with the area starting at 0,
                        // it spans -200 to 200. An About window centred there would stick out and
                        // has to be moved.
                        if (GetParam().moveMainOffScreen) {
                            CRect r;
                            ::GetWindowRect(dlg.m_hWnd, &r);
                            ::MoveWindow(dlg.m_hWnd, avail.left() - r.Width() / 2, avail.top() - r.Height() / 2,
                                         r.Width(), r.Height(), TRUE);
                        }
                        ::PostMessageW(dlg.m_hWnd, WM_SYSCOMMAND, IDM_SYSMENU_ABOUT, 0);
                        return true;
                    },
                    [&] {
                        about = TopModal();
                        // Waits for visibility as well, so that the place is measured once the
                        // window is shown.
                        return about && about != dlg.m_hWnd && ::IsWindowVisible(about);
                    },
                    [&] {
                        CRect main, box;
                        ::GetWindowRect(dlg.m_hWnd, &main);
                        ::GetWindowRect(about, &box);
                        // Built from width and height, because QRect counts its right and bottom
                        // edges as inside: a box from 0 to 300 has its last column at 299.
                        QRect shown(box.left, box.top, box.Width(), box.Height());
                        EXPECT_TRUE(avail.contains(shown)) << "the About window lies inside the work area";
                        // Centring is checked only where no shift is needed. The slack of one
                        // pixel covers sizes that differ by an odd number and cannot be centred
                        // exactly.
                        if (!GetParam().moveMainOffScreen) {
                            EXPECT_LE(std::abs(box.CenterPoint().x - main.CenterPoint().x), 1);
                            EXPECT_LE(std::abs(box.CenterPoint().y - main.CenterPoint().y), 1);
                        }
                        // The click closes the About window. The next step waits until it is gone,
                        // so the main window is not ended beneath an open modal one.
                        ClickAt(about, CPoint(3, 3));
                        return true;
                    },
                    [&] { return !::IsWindow(about); },
                    [&] {
                        dlg.EndDialog(0);
                        return true;
                    }});
}

INSTANTIATE_TEST_SUITE_P(Places, AboutWindowPlace,
                         ::testing::Values(PlaceCase{"MainOnScreen", false}, PlaceCase{"MainPartlyOffScreen", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
