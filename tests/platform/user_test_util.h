// Helpers of the window tests: the widget behind a handle, pumping the event loop,
// and running a modal dialog with steps taken inside its loop.
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

#include <functional>

#include "platform/mfc/dialog.h"
#include "platform/user/dialog_p.h"
#include "platform/user/dialog_template.h"
#include "platform/user/registry_p.h"

namespace testutil {

inline QWidget* WidgetOf(HWND h)
{
    auto* rec = quillet::user::Lookup(h);
    return rec ? rec->widget : nullptr;
}

// A hidden, modeless dialog made from the tests' template 61001, with its controls;
// null when it cannot be made.
inline HWND CreateTestDialog()
{
    auto tmpl = LoadDialogTemplate(61001);
    return tmpl ? quillet::user::CreateDialogFromTemplate(*tmpl, nullptr, nullptr) : nullptr;
}

inline void Pump(int ms = 0)
{
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (t.elapsed() < ms);
}

inline bool WaitUntil(const std::function<bool()>& done, int ms = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The texts of a menu's entries, separators left out.
inline QStringList EntryTexts(const QMenu* menu)
{
    QStringList entries;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            entries << a->text();
    return entries;
}

// Once the next popup menu is open (its caller is then inside the menu's own loop),
// hands it to `use`, then closes it.
inline void OnNextMenu(std::function<void(QMenu*)> use)
{
    QTimer::singleShot(0, [use] {
        QMenu* menu = nullptr;
        WaitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; });
        if (!menu)
            return;
        use(menu);
        menu->close();
    });
}

// Runs the dialog modally; `inside` runs from within its loop, once it is shown. A
// dialog still open 5 s later is ended with -2, so a failing step cannot hang.
// The steps wait for the dialog itself: a zero timer may fire in an event pass made
// while the dialog is still being created, and an EndDialog on a dialog that does
// not exist yet would be lost, leaving its loop to run for good.
inline INT_PTR RunModal(CDialog& dlg, std::function<void()> inside)
{
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&poll, inside, &dlg] {
        HWND h = dlg.m_hWnd;
        if (!h || !IsWindowVisible(h))
            return;
        poll.stop();
        if (inside)
            inside();
        QTimer::singleShot(5000, [h] {
            if (IsWindow(h))
                EndDialog(h, -2);
        });
    });
    poll.start();
    INT_PTR r = dlg.DoModal();
    poll.stop();
    Pump();
    return r;
}

}  // namespace testutil
