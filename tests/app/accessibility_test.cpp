// What a screen reader finds in the program's windows (offscreen, through Qt's
// accessibility interfaces, which AT-SPI reads on a desktop): the role, name, state and
// value of every control; pressing a button; the progress heard as it moves; and the
// keyboard's way to the system menu.
#include <QtCore/QTimer>
#include <QtGui/QAccessible>
#include <QtGui/QGuiApplication>
#include <QtGui/QContextMenuEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include "app/about_dlg.h"
#include "app/quillet_dlg.h"
#include "app/resource_ids.h"
#include "platform/user/accessibility_p.h"
#include "tests/app/app_fixture.h"

using namespace apptest;

namespace {

// Null when the handle has no widget. The interface belongs to Qt's own cache, so callers must not
// delete it.
QAccessibleInterface* Accessible(HWND h)
{
    QWidget* w = WidgetOf(h);
    return w ? QAccessible::queryAccessibleInterface(w) : nullptr;
}

// One expected control. The name is compared exactly, so an empty one means that the control must
// report no name.
struct Control {
    int id;
    QAccessible::Role role;
    QString name;
};

// Each control: its role and name, and that the window lists it among its children.
void ExpectControls(HWND dlg, const std::vector<Control>& controls)
{
    QAccessibleInterface* window = Accessible(dlg);
    // A failed ASSERT leaves only this helper; the calling step goes on and still reaches its
    // EndDialog.
    ASSERT_NE(window, nullptr);
    for (const Control& c : controls) {
        // Adds the control's id to failure messages, which would otherwise look alike for all rows
        // of the table.
        SCOPED_TRACE(c.id);
        QAccessibleInterface* a = Accessible(::GetDlgItem(dlg, c.id));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), c.role);
        EXPECT_EQ(a->text(QAccessible::Name), c.name);
        // indexOfChild gives -1 for an interface that is not a child, and 0 is a valid first
        // place.
        EXPECT_GE(window->indexOfChild(a), 0) << "reachable from the window";
    }
}

TEST(MainWindowAccessibility, EveryControlHasTheRoleAndNameOfItsKind)
{
    CQuilletDlg dlg;
    // The checks run inside a step because the window and its controls exist only while the dialog
    // is running.
    RunScript(dlg, {[&] {
                        QAccessibleInterface* window = Accessible(dlg.m_hWnd);
                        EXPECT_EQ(window->role(), QAccessible::Dialog);
                        EXPECT_EQ(window->text(QAccessible::Name), "MD5");
                        ExpectControls(dlg.m_hWnd, {
                                                       {IDC_BUTTON_MINIMIZE, QAccessible::Button, "最小化"},
                                                       {IDC_BUTTON_CLOSE, QAccessible::Button, "关闭"},
                                                       // named by the caption beside it
                                                       {IDC_EDIT_PATH, QAccessible::EditableText, "文件路径："},
                                                       {IDC_PROGRESS, QAccessible::ProgressBar, ""},
                                                       {IDC_EDIT_RESULT, QAccessible::EditableText, ""},
                                                       {IDC_STATIC_PATH, QAccessible::StaticText, "文件路径："},
                                                       {IDC_STATIC_TITLE, QAccessible::StaticText, "MD5 V1.1"},
                                                   });
                        dlg.EndDialog(0);
                        return true;
                    }});
}

TEST(MainWindowAccessibility, ButtonsArePressableAndSayWhenTheyAreFocusedOrPressed)
{
    CQuilletDlg dlg;
    // The first step holds the rest back until the dialog is the active window: Qt reports a
    // widget as focused only there, so the focus check could fail if made sooner.
    RunScript(dlg, {[&] { return QApplication::activeWindow() == WidgetOf(dlg.m_hWnd); },
                    [&] {
                        HWND close = ::GetDlgItem(dlg.m_hWnd, IDC_BUTTON_CLOSE);
                        ::SetFocus(close);
                        QAccessibleInterface* a = Accessible(close);
                        EXPECT_TRUE(a->state().focused);
                        EXPECT_TRUE(a->state().focusable);
                        EXPECT_FALSE(a->state().disabled);
                        // BM_SETSTATE below changes only the pressed look and is no click, so the
                        // close button can be tried in both states without ending the dialog. The
                        // same interface is asked each time, which shows that it reads the live
                        // state.
                        EXPECT_FALSE(a->state().pressed);
                        ::SendMessageW(close, BM_SETSTATE, TRUE, 0);
                        EXPECT_TRUE(a->state().pressed);
                        ::SendMessageW(close, BM_SETSTATE, FALSE, 0);
                        // The interface is tested for null in the same condition, so a button
                        // without actions fails the check instead of crashing the test.
                        EXPECT_TRUE(a->actionInterface() &&
                                    a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
                        dlg.EndDialog(5);
                        return true;
                    }});
}

TEST(MainWindowAccessibility, PressingTheCloseButtonEndsTheWindowAsAClickDoes)
{
    CQuilletDlg dlg;
    // The script never calls EndDialog, so a result of 0 can only come from the button's own
    // handling of the press.
    INT_PTR result = RunScript(dlg, {[&] {
                                   QAccessibleInterface* a = Accessible(::GetDlgItem(dlg.m_hWnd, IDC_BUTTON_CLOSE));
                                   a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                                   return true;
                               }});
    EXPECT_EQ(result, 0) << "the close button's own result, not Cancel or the script's deadline";
}

// The progress bar tells its range and position; a burst of positions reaches the
// screen reader as one value change carrying the last of them.
TEST(MainWindowAccessibility, ProgressBarTellsItsValueAndRaisesCoalescedValueEvents)
{
    // Static because the observer below captures nothing and can reach only variables that outlive
    // the call.
    static std::vector<QVariant> heard;
    static QObject* bar = nullptr;
    // Static values survive from one run to the next when the test is repeated in the same
    // process, so the list starts empty each time.
    heard.clear();
    // Offscreen there is no accessibility bus: the test hears what the layer hands Qt.
    quillet::user::ObserveAccessibilityEvents([](QAccessibleEvent* e) {
        // Other widgets raise events as well, so only value changes of the bar are kept. The type
        // is tested before the cast, which is valid for value change events alone. Until the first
        // step sets bar, no widget matches.
        if (e->type() == QAccessible::ValueChanged && e->object() == bar)
            heard.push_back(static_cast<QAccessibleValueChangeEvent*>(e)->value());
    });
    CQuilletDlg dlg;
    HWND progress = nullptr;
    RunScript(dlg, {[&] {
                        progress = ::GetDlgItem(dlg.m_hWnd, IDC_PROGRESS);
                        bar = WidgetOf(progress);
                        ::SendMessageW(progress, PBM_SETRANGE32, 0, 1000);
                        // All 600 positions are sent within one step, without a return to the
                        // event loop, so no frame can fall between them and the burst must end as
                        // a single event.
                        for (int pos = 1; pos <= 600; ++pos)
                            ::SendMessageW(progress, PBM_SETPOS, static_cast<WPARAM>(pos), 0);
                        QAccessibleValueInterface* v = Accessible(progress)->valueInterface();
                        EXPECT_NE(v, nullptr);
                        if (v) {
                            // The value is already 600 here, before any event has been heard: a
                            // reader that asks gets the current position and does not have to wait
                            // for the next frame.
                            EXPECT_EQ(v->currentValue().toInt(), 600);
                            EXPECT_EQ(v->minimumValue().toInt(), 0);
                            EXPECT_EQ(v->maximumValue().toInt(), 1000);
                        }
                        EXPECT_FALSE(Accessible(progress)->state().disabled)
                            << "the bar shows progress; its style only keeps the mouse off it";
                        return true;
                    },
                    [&] { return !heard.empty(); },
                    [&] {
                        // Compares the whole list, so a second event or an earlier position such
                        // as 599 would fail. The return to 0 that follows is a change of its own
                        // and must bring the list to two entries.
                        EXPECT_EQ(heard, std::vector<QVariant>{QVariant(600)});
                        ::SendMessageW(progress, PBM_SETPOS, 0, 0);
                        return true;
                    },
                    [&] { return heard.size() == 2; },
                    [&] {
                        EXPECT_EQ(heard.back().toInt(), 0);
                        dlg.EndDialog(0);
                        return true;
                    }});
    // The observer is shared by the whole process and would go on filling the list during later
    // tests, so it is taken out before bar is cleared.
    quillet::user::ObserveAccessibilityEvents(nullptr);
    bar = nullptr;
}

// On a desktop the Menu key reaches the focused control as a context-menu request from
// the keyboard; Shift+F10 is a key the window sees. Either way, from a button, the
// system menu opens, with the About entry.
struct MenuKeyCase {
    const char* name;
    bool menuKey;  // else Shift+F10
};

// Lets GoogleTest print the case's name rather than the bytes of the structure.
void PrintTo(const MenuKeyCase& c, std::ostream* os) { *os << c.name; }

class MainWindowMenuKey : public ::testing::TestWithParam<MenuKeyCase> {};

TEST_P(MainWindowMenuKey, OnAButtonOpensTheSystemMenu)
{
    CQuilletDlg dlg;
    std::vector<UINT> entries;
    // The script opens the menu from a timer, waits until a menu is the active popup, reads and
    // closes it, and ends the dialog after a short pause in which the menu's own loop can return.
    RunScript(dlg, {[&] {
                        HWND button = ::GetDlgItem(dlg.m_hWnd, IDC_BUTTON_MINIMIZE);
                        ::SetFocus(button);
                        QWidget* w = WidgetOf(button);
                        // Delivered once this step has returned: the menu runs its own loop.
                        QTimer::singleShot(0, [w, menuKey = GetParam().menuKey] {
                            // menuKey and the widget pointer are copied into the timer's function,
                            // because it runs when the step's own variables are gone.
                            if (menuKey) {
                                // The reason Keyboard is what tells this request from a right
                                // click. The event carries the same point twice, in the button's
                                // coordinates and in the screen's.
                                QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
                                QApplication::sendEvent(w, &e);
                            } else {
                                QTest::keyClick(w, Qt::Key_F10, Qt::ShiftModifier);
                            }
                        });
                        return true;
                    },
                    [&] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
                    [&] {
                        // Each action carries its command id as data; the ids are collected here
                        // and compared only after the dialog has ended.
                        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                        for (QAction* a : menu->actions())
                            entries.push_back(static_cast<UINT>(a->data().toULongLong()));
                        // Closed before the dialog is ended, since the menu's loop runs inside the
                        // dialog's and has to finish first.
                        menu->close();
                        return true;
                    },
                    Pause(20),
                    [&] {
                        dlg.EndDialog(0);
                        return true;
                    }});
    // front() and back() are undefined on an empty vector, so the test stops here if no entry was
    // read.
    ASSERT_FALSE(entries.empty());
    // The first and last entries are enough to show that it is the system menu, with the program's
    // own About entry after the standard ones.
    EXPECT_EQ(entries.front(), SC_RESTORE);
    EXPECT_EQ(entries.back(), IDM_SYSMENU_ABOUT);
}

// Runs the test once for each way to the menu; the names show up as MenuKey and ShiftF10 at the
// end of the test names.
INSTANTIATE_TEST_SUITE_P(Keys, MainWindowMenuKey,
                         ::testing::Values(MenuKeyCase{"MenuKey", true}, MenuKeyCase{"ShiftF10", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A screen reader reads the system menu's entries by name, the shortcut apart.
TEST(MainWindowAccessibility, SystemMenuEntriesAreNamedWithoutTheirShortcutOrMnemonic)
{
    CQuilletDlg dlg;
    QStringList names;
    QString closeKeys;
    RunScript(dlg, {[&] {
                        // Alt+Space goes to whichever control has the focus when the timer fires.
                        // GetFocus falls back to the focus child of the running modal dialog, so
                        // this does not depend on the application being active. The timer lets the
                        // step return before the menu starts its loop.
                        QTimer::singleShot(0, [&] { QTest::keyClick(WidgetOf(GetFocus()), Qt::Key_Space, Qt::AltModifier); });
                        return true;
                    },
                    [&] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
                    [&] {
                        QWidget* menu = QApplication::activePopupWidget();
                        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(menu);
                        for (int i = 0; i < a->childCount(); ++i) {
                            QAccessibleInterface* item = a->child(i);
                            // Separators are children of the menu too; they are left out so that
                            // the count below covers real entries only.
                            if (item->role() == QAccessible::Separator)
                                continue;
                            names << item->text(QAccessible::Name);
                            // The entry is recognised by its name or by its shortcut, and the
                            // shortcut is read from the Accelerator text, apart from the name.
                            if (item->text(QAccessible::Name).contains("Close") ||
                                item->text(QAccessible::Accelerator).contains("F4"))
                                closeKeys = item->text(QAccessible::Accelerator);
                        }
                        menu->close();
                        return true;
                    },
                    Pause(20),
                    [&] {
                        dlg.EndDialog(0);
                        return true;
                    }});
    // An ASSERT, because names.last() below needs a list that is not empty.
    ASSERT_EQ(names.size(), 5);
    for (const QString& name : names) {
        // In Win32 menu text a tab separates the label from the shortcut and an ampersand marks
        // the mnemonic; neither may be left in the name that is read out.
        EXPECT_FALSE(name.contains(u'\t')) << name.toStdString();
        EXPECT_FALSE(name.contains(u'&')) << name.toStdString();
    }
    // Only the ampersand is dropped from the mnemonic: its letter stays in the name, in brackets.
    EXPECT_EQ(names.last(), "关于 MD5(A)...");
    EXPECT_EQ(closeKeys, "Alt+F4");
}

TEST(AboutWindowAccessibility, EveryControlHasTheRoleAndNameOfItsKind)
{
    CAboutDlg dlg;
    RunScript(dlg, {[&] {
                        QAccessibleInterface* window = Accessible(dlg.m_hWnd);
                        EXPECT_EQ(window->role(), QAccessible::Dialog);
                        // This dialog has no caption to be named by, unlike the main window, so
                        // its name has to match what Qt gives as the application's display name.
                        EXPECT_EQ(window->text(QAccessible::Name), QGuiApplication::applicationDisplayName())
                            << "no caption: the program's name";
                        // The two addresses must be links while the caption beside the mail
                        // address stays plain text, so a reader can tell what can be opened. The
                        // panel and the emblem must report an empty name.
                        ExpectControls(dlg.m_hWnd, {
                                                       {IDC_ABOUT_PANEL, QAccessible::StaticText, ""},
                                                       {IDC_ABOUT_TITLE, QAccessible::StaticText, "MD5 V1.0"},
                                                       {IDC_ABOUT_WEBLINK, QAccessible::Link, "https://quillet.test"},
                                                       {IDC_ABOUT_EMAIL_CAPTION, QAccessible::StaticText, "Email:"},
                                                       {IDC_ABOUT_EMAIL, QAccessible::Link, "hi@quillet.test"},
                                                       {IDC_ABOUT_NOTICE, QAccessible::StaticText, "© 2025-2026 Quillet"},
                                                       {IDC_ABOUT_EMBLEM, QAccessible::Button, ""},
                                                   });
                        QAccessibleInterface* emblem = Accessible(::GetDlgItem(dlg.m_hWnd, IDC_ABOUT_EMBLEM));
                        // The emblem is a button by role but disabled, so it must not offer the
                        // press action that the main window's close button does.
                        EXPECT_TRUE(emblem->state().disabled);
                        EXPECT_FALSE(emblem->actionInterface()->actionNames().contains(
                            QAccessibleActionInterface::pressAction()));
                        QAccessibleInterface* title = Accessible(::GetDlgItem(dlg.m_hWnd, IDC_ABOUT_TITLE));
                        // The title is expected to have an action interface whose list is empty,
                        // so a reader is offered nothing to do on plain text.
                        EXPECT_TRUE(title->actionInterface()->actionNames().isEmpty()) << "plain text is not pressed";
                        dlg.EndDialog(IDOK);
                        return true;
                    }});
}

}  // namespace
