#include "platform/mfc/menu.h"

#include <new>

#include "platform/mfc/handle_map_p.h"

CMenu::~CMenu()
{
    if (m_hMenu)
        ::DestroyMenu(m_hMenu);
}

CMenu* CMenu::FromHandle(HMENU hMenu)
{
    return quillet::mfc::TemporaryWrapper<CMenu>(hMenu, quillet::mfc::HandleKind::Menu, [hMenu]() -> CMenu* {
        auto* menu = new (std::nothrow) CMenu;
        if (menu)
            menu->Attach(hMenu);
        return menu;
    });
}

BOOL CMenu::Attach(HMENU hMenu)
{
    if (m_hMenu || !hMenu)
        return FALSE;
    m_hMenu = hMenu;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU h = m_hMenu;
    m_hMenu = nullptr;
    return h;
}

BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    return ::DestroyMenu(Detach());
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    return ::AppendMenuW(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}
UINT CMenu::GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
UINT CMenu::GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }
int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    // This call only measures. The length leaves out the terminator, so "Open" gives 4 and the
    // second call is allowed 5 characters.
    int n = ::GetMenuStringW(m_hMenu, nIDItem, nullptr, 0, nFlags);
    LPWSTR buffer = rString.GetBuffer(n);
    int copied = ::GetMenuStringW(m_hMenu, nIDItem, buffer, n + 1, nFlags);
    rString.ReleaseBuffer(copied);
    return copied;
}
