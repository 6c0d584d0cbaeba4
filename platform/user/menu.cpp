// Menus: a menu handle is a checked id over a list of items. The system menu of a
// frameless window is the layer's own (a frameless window gets none from the window
// manager): Restore, Move, Minimize, Close and what the program appends; it opens on
// Alt+Space or a right click on the window's background, and a choice arrives as
// WM_SYSCOMMAND.
#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

#include <map>
#include <mutex>

#include "platform/user/registry_p.h"
#include "platform/user/system_menu_p.h"
#include "platform/user/translations_p.h"

namespace {

struct MenuItem {
    UINT flags;
    UINT_PTR id;
    std::u16string text;
};
struct Menu {
    std::vector<MenuItem> items;
};

std::mutex g_menuMutex;
std::map<ULONG_PTR, Menu> g_menus;
ULONG_PTR g_nextMenu = 0x20000;

Menu* FindMenu(HMENU h)
{
    auto it = g_menus.find(reinterpret_cast<ULONG_PTR>(h));
    return it == g_menus.end() ? nullptr : &it->second;
}

const MenuItem* FindItem(Menu* m, UINT uId, UINT flags)
{
    if (!m)
        return nullptr;
    if (flags & MF_BYPOSITION)
        return uId < m->items.size() ? &m->items[uId] : nullptr;
    for (const MenuItem& item : m->items)
        if (!(item.flags & MF_SEPARATOR) && item.id == uId)
            return &item;
    return nullptr;
}

}  // namespace

HMENU CreatePopupMenu()
{
    std::lock_guard lock(g_menuMutex);
    g_nextMenu += 4;
    g_menus[g_nextMenu] = Menu{};
    return reinterpret_cast<HMENU>(g_nextMenu);
}

BOOL DestroyMenu(HMENU hMenu)
{
    std::lock_guard lock(g_menuMutex);
    return g_menus.erase(reinterpret_cast<ULONG_PTR>(hMenu)) ? TRUE : FALSE;
}

BOOL AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem)
{
    std::lock_guard lock(g_menuMutex);
    Menu* m = FindMenu(hMenu);
    if (!m)
        return FALSE;
    m->items.push_back(MenuItem{uFlags, (uFlags & MF_SEPARATOR) ? 0 : uIDNewItem,
                                (lpNewItem && !(uFlags & MF_SEPARATOR)) ? std::u16string(lpNewItem) : std::u16string()});
    return TRUE;
}

int GetMenuItemCount(HMENU hMenu)
{
    std::lock_guard lock(g_menuMutex);
    Menu* m = FindMenu(hMenu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU hMenu, int nPos)
{
    std::lock_guard lock(g_menuMutex);
    Menu* m = FindMenu(hMenu);
    if (!m || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size())
        return static_cast<UINT>(-1);
    return static_cast<UINT>(m->items[static_cast<size_t>(nPos)].id);
}

UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags)
{
    std::lock_guard lock(g_menuMutex);
    const MenuItem* item = FindItem(FindMenu(hMenu), uId, uFlags);
    return item ? (item->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR)) : static_cast<UINT>(-1);
}

int GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags)
{
    std::lock_guard lock(g_menuMutex);
    const MenuItem* item = FindItem(FindMenu(hMenu), uIDItem, flags);
    if (!item)
        return 0;
    if (!lpString || cchMax <= 0)
        return static_cast<int>(item->text.size());
    int n = std::min<int>(static_cast<int>(item->text.size()), cchMax - 1);
    std::copy_n(item->text.data(), n, lpString);
    lpString[n] = 0;
    return n;
}

HMENU GetSystemMenu(HWND hWnd, BOOL bRevert)
{
    using namespace quillet::user;
    WindowRecord* rec = Lookup(hWnd);
    if (!rec || !(rec->style & WS_SYSMENU) || rec->parent)
        return nullptr;
    if (bRevert) {
        if (rec->systemMenu)
            DestroyMenu(rec->systemMenu);
        rec->systemMenu = nullptr;
        return nullptr;
    }
    if (!rec->systemMenu) {
        // In the user's language, as Qt words the same entries of its sub-window menu.
        auto entry = [](const char* source, const char16_t* shortcut = u"") {
            QString text = LayerText("QMdiSubWindow", source);
            return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())) +
                   shortcut;
        };
        HMENU m = CreatePopupMenu();
        AppendMenuW(m, MF_STRING, SC_RESTORE, entry("&Restore").c_str());
        AppendMenuW(m, MF_STRING, SC_MOVE, entry("&Move").c_str());
        AppendMenuW(m, MF_STRING, SC_MINIMIZE, entry("Mi&nimize").c_str());
        AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(m, MF_STRING, SC_CLOSE, entry("&Close", u"\tAlt+F4").c_str());
        rec->systemMenu = m;
    }
    return rec->systemMenu;
}

namespace quillet::user {

void ShowSystemMenu(HWND hwnd, const QPoint& global)
{
    HMENU hmenu = GetSystemMenu(hwnd, FALSE);
    WindowRecord* rec = Lookup(hwnd);
    if (!hmenu || !rec)
        return;
    std::vector<MenuItem> items;
    {
        std::lock_guard lock(g_menuMutex);
        if (Menu* m = FindMenu(hmenu))
            items = m->items;
    }
    bool minimized = rec->widget->isMinimized();
    QMenu menu(rec->widget);
    for (const MenuItem& item : items) {
        if (item.flags & MF_SEPARATOR) {
            menu.addSeparator();
            continue;
        }
        // What follows a TAB is the entry's shortcut: drawn on the right as before, and
        // told to a screen reader as the key binding, not as part of the name.
        QString text = QString::fromUtf16(item.text.data(), static_cast<qsizetype>(item.text.size()));
        qsizetype tab = text.indexOf(u'\t');
        QKeySequence shortcut;
        if (tab >= 0) {
            shortcut = QKeySequence::fromString(text.mid(tab + 1), QKeySequence::PortableText);
            text.truncate(tab);
        }
        QAction* a = menu.addAction(text);
        if (!shortcut.isEmpty()) {
            a->setShortcut(shortcut);
            a->setShortcutContext(Qt::WidgetShortcut);
        }
        a->setData(QVariant::fromValue<qulonglong>(item.id));
        bool enabled = !(item.flags & (MF_GRAYED | MF_DISABLED));
        // As on the platform: Restore only for a minimised window, Minimize and Move
        // only for one that is not.
        if (item.id == SC_RESTORE)
            enabled = enabled && minimized;
        if (item.id == SC_MINIMIZE || item.id == SC_MOVE)
            enabled = enabled && !minimized;
        a->setEnabled(enabled);
    }
    // The choice is sent once the menu has closed, as the platform's menu does.
    UINT_PTR chosen = 0;
    for (QAction* a : menu.actions())
        QObject::connect(a, &QAction::triggered, &menu, [a, &chosen] { chosen = a->data().toULongLong(); });
    menu.exec(global);
    if (chosen && Lookup(hwnd))
        SendMessageW(hwnd, WM_SYSCOMMAND, static_cast<WPARAM>(chosen), 0);
}

}  // namespace quillet::user
