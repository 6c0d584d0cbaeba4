// System metrics and colours. Colours come from the desktop's palette (Qt's), so the
// program's default looks follow the user's theme; the brushes are shared and
// recreated when a colour changes.
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>
#include <QtGui/QScreen>
#include <QtWidgets/QWidget>

#include <map>
#include <mutex>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_bridge_p.h"
#include "platform/user/registry_p.h"
#include "platform/user/window.h"

namespace {

// Reads the palette afresh on each call, so a changed theme shows at the next one. Several indexes
// share a palette role, and an index not listed gets the window background.
QColor PaletteColor(int index)
{
    QPalette pal = QGuiApplication::palette();
    switch (index) {
    case COLOR_WINDOW: return pal.color(QPalette::Active, QPalette::Base);
    case COLOR_WINDOWTEXT:
    case COLOR_MENUTEXT:
    case COLOR_BTNTEXT:
    case COLOR_CAPTIONTEXT: return pal.color(QPalette::Active, QPalette::WindowText);
    case COLOR_HIGHLIGHT: return pal.color(QPalette::Active, QPalette::Highlight);
    case COLOR_HIGHLIGHTTEXT: return pal.color(QPalette::Active, QPalette::HighlightedText);
    case COLOR_BTNFACE:
    case COLOR_MENU:
    case COLOR_ACTIVEBORDER:
    case COLOR_INACTIVEBORDER: return pal.color(QPalette::Active, QPalette::Button);
    case COLOR_BTNSHADOW: return pal.color(QPalette::Active, QPalette::Mid);
    case COLOR_BTNHIGHLIGHT: return pal.color(QPalette::Active, QPalette::Light);
    case COLOR_3DDKSHADOW:
    case COLOR_WINDOWFRAME: return pal.color(QPalette::Active, QPalette::Shadow);
    case COLOR_3DLIGHT: return pal.color(QPalette::Active, QPalette::Midlight);
    // Taken from the Disabled group, since the active text colour would look the same as enabled
    // text.
    case COLOR_GRAYTEXT: return pal.color(QPalette::Disabled, QPalette::Text);
    case COLOR_INFOTEXT: return pal.color(QPalette::Active, QPalette::ToolTipText);
    case COLOR_INFOBK: return pal.color(QPalette::Active, QPalette::ToolTipBase);
    case COLOR_HOTLIGHT: return pal.color(QPalette::Active, QPalette::Link);
    case COLOR_ACTIVECAPTION: return pal.color(QPalette::Active, QPalette::Highlight);
    case COLOR_INACTIVECAPTION: return pal.color(QPalette::Inactive, QPalette::Highlight);
    case COLOR_APPWORKSPACE:
    case COLOR_BACKGROUND:
    case COLOR_SCROLLBAR: return pal.color(QPalette::Active, QPalette::Dark);
    default: return pal.color(QPalette::Active, QPalette::Window);
    }
}

}  // namespace

DWORD GetSysColor(int nIndex) { return quillet::gdi::FromQColor(PaletteColor(nIndex)); }

// Brushes are keyed by colour, not by index: two indexes that resolve to the same colour get the
// same brush. After a theme change the new colour gets its own entry, and the old one stays in the
// map.
HBRUSH GetSysColorBrush(int nIndex)
{
    static std::mutex mutex;
    static std::map<COLORREF, HBRUSH> brushes;  // shared for the whole run
    COLORREF c = GetSysColor(nIndex);
    std::lock_guard lock(mutex);
    // A colour seen for the first time gets a null entry here, filled just below. If the creation
    // fails, the entry stays null and the next call tries again.
    HBRUSH& b = brushes[c];
    if (!b)
        b = CreateSolidBrush(c);
    return b;
}

int GetSystemMetrics(int nIndex)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen both rectangles are 1024 by 768, so callers that place or size windows
    // still get usable numbers.
    QRect geo = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    QRect avail = screen ? screen->availableGeometry() : geo;
    switch (nIndex) {
    case SM_CXSCREEN: return geo.width();
    case SM_CYSCREEN: return geo.height();
    case SM_CXFULLSCREEN: return avail.width();
    case SM_CYFULLSCREEN: return avail.height();
    // From here on the metrics are fixed numbers that don't depend on the screen or the theme; an
    // index not listed gives 0.
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    default: return 0;
    }
}

using quillet::user::Lookup;
using quillet::user::TopLevelOf;
using quillet::user::WindowRecord;

// A monitor is one of Qt's screens; its handle is the screen object's address, checked
// against the screens there are now before it is looked into.
HMONITOR MonitorFromWindow(HWND hwnd, DWORD dwFlags)
{
    QScreen* screen = nullptr;
    // A child is judged by its top-level window. Lookup gives a record only on the thread that
    // owns the window, so from another thread this finds none and the flag below decides.
    if (WindowRecord* rec = Lookup(TopLevelOf(hwnd)); rec && rec->widget)
        screen = rec->widget->screen();
    // Any flag other than MONITOR_DEFAULTTONULL falls back to the primary screen, with no search
    // for the nearest one.
    if (!screen && dwFlags != MONITOR_DEFAULTTONULL)
        screen = QGuiApplication::primaryScreen();
    return reinterpret_cast<HMONITOR>(screen);
}

BOOL GetMonitorInfoW(HMONITOR hMonitor, LPMONITORINFO lpmi)
{
    if (!lpmi || lpmi->cbSize != sizeof(MONITORINFO))
        return FALSE;
    const QList<QScreen*> screens = QGuiApplication::screens();
    auto* screen = reinterpret_cast<QScreen*>(hMonitor);
    // Compares addresses only, so the handle of a screen that has since gone is refused without
    // being dereferenced.
    if (!screen || !screens.contains(screen))
        return FALSE;
    // QRect's right and bottom are the last pixel inside, RECT's the first one outside: a screen
    // 1920 wide at 0 has right() 1919 and gives 1920.
    auto toRect = [](const QRect& r) { return RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1}; };
    lpmi->rcMonitor = toRect(screen->geometry());
    lpmi->rcWork = toRect(screen->availableGeometry());
    lpmi->dwFlags = screen == QGuiApplication::primaryScreen() ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}
