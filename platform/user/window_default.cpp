// The default processing every window class falls back on (DefWindowProcW): window
// text, font and icons, colour requests, cursors, the system keys and commands, and
// moving by the caption.
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_bridge_p.h"
#include "platform/user/cursor_p.h"
#include "platform/user/input_p.h"
#include "platform/user/paint.h"
#include "platform/user/registry_p.h"
#include "platform/user/system_menu_p.h"

using namespace quillet::user;

namespace {

// Gives a top-level window's widget the icon its record holds; WM_SETICON calls this after it has
// stored the new handle. Child widgets have no title bar or taskbar entry, so they are left alone.
void ApplyIcon(WindowRecord* rec)
{
    if (!rec->widget->isWindow())
        return;
    // The big icon wins and the small one stands in for it. With neither set, an empty QIcon takes
    // the window's own icon away again.
    HICON icon = rec->iconBig ? rec->iconBig : rec->iconSmall;
    rec->widget->setWindowIcon(icon ? quillet::gdi::ToQIcon(icon) : QIcon());
}

// Answers a colour request in two ways at once: text and background colours are set on the
// caller's device context, and the returned brush is for filling behind the text. The brush
// belongs to the system, so the receiver must not delete it.
LRESULT DefaultColors(HDC hdc, UINT msg)
{
    if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX) {
        SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

// Carries out a system command on a top-level window; the WM_SYSCOMMAND case turns children away
// before calling it.
void SystemCommand(HWND hwnd, WindowRecord* rec, UINT cmd, LPARAM lParam)
{
    QWidget* top = rec->widget->window();
    // The low four bits of a system command carry extra information, so they are masked off before
    // comparing: 0xF012, a move begun on the caption, becomes 0xF010, which is SC_MOVE.
    switch (cmd & 0xFFF0) {
    case SC_CLOSE:
        // The window may be gone when this returns, so nothing after it may use rec or top.
        SendMessageW(hwnd, WM_CLOSE, 0, 0);
        break;
    case SC_MINIMIZE:
        ShowWindow(hwnd, SW_MINIMIZE);
        break;
    case SC_RESTORE:
        ShowWindow(hwnd, SW_RESTORE);
        break;
    case SC_MOVE:
        if (!(top->windowHandle() && top->windowHandle()->startSystemMove()))
            BeginLayerMove(hwnd);
        break;
    case SC_KEYMENU:
        ShowSystemMenu(hwnd, top->mapToGlobal(QPoint(0, 0)));
        break;
    default:
        break;
    }
    (void)lParam;
}

}  // namespace

LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* rec = Lookup(hWnd);
    // Lookup also gives null on a thread that does not own the window, so such a call answers 0
    // and changes nothing.
    if (!rec)
        return 0;
    switch (Msg) {
    case WM_SETTEXT: {
        auto* text = reinterpret_cast<LPCWSTR>(lParam);
        // The text is copied, so the sender may free its buffer afterwards. A null pointer clears
        // the text.
        rec->text = text ? std::u16string(text) : std::u16string();
        if (rec->widget->isWindow())
            rec->widget->setWindowTitle(QString::fromUtf16(rec->text.data(), static_cast<qsizetype>(rec->text.size())));
        rec->widget->update();
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        // One unit is kept for the terminator, and the zero check above stops wParam - 1 from
        // wrapping round. With wParam 5 and the text "Settings", n is 4: "Sett" and a null are
        // written, and 4 is returned.
        size_t n = std::min<size_t>(rec->text.size(), wParam - 1);
        std::copy_n(rec->text.data(), n, buffer);
        buffer[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        // Counts UTF-16 units without the terminator, so a buffer for WM_GETTEXT needs one more.
        return static_cast<LRESULT>(rec->text.size());
    case WM_SETFONT:
        // Only a font the record owns is deleted, and not when the same handle is set again, since
        // it stays in use. From here on the font belongs to the sender, hence ownsFont becomes
        // false.
        if (rec->ownsFont && rec->font && rec->font != reinterpret_cast<HFONT>(wParam))
            DeleteObject(rec->font);
        rec->ownsFont = false;
        rec->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(static_cast<DWORD_PTR>(lParam)))
            rec->widget->update();
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(rec->font);
    case WM_SETICON: {
        // The old handle is read before the slot is overwritten and goes back to the sender, as
        // nothing here destroys it. Any wParam other than ICON_BIG means the small slot.
        HICON previous = wParam == ICON_BIG ? rec->iconBig : rec->iconSmall;
        (wParam == ICON_BIG ? rec->iconBig : rec->iconSmall) = reinterpret_cast<HICON>(lParam);
        ApplyIcon(rec);
        return reinterpret_cast<LRESULT>(previous);
    }
    case WM_GETICON:
        return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? rec->iconBig : rec->iconSmall);
    case WM_QUERYDRAGICON:
        return reinterpret_cast<LRESULT>(rec->iconBig);
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return DefaultColors(reinterpret_cast<HDC>(wParam), Msg);
    case WM_ERASEBKGND:
        // Zero reports that the background was not erased.
        return 0;
    case WM_ICONERASEBKGND: {
        RECT rc;
        GetClientRect(hWnd, &rc);
        FillRect(reinterpret_cast<HDC>(wParam), &rc, GetSysColorBrush(COLOR_BTNFACE));
        return TRUE;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hWnd, &ps);
        EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_SETCURSOR:
        // A child asks its parent first; then the class cursor.
        if (rec->parent && SendMessageW(rec->parent, WM_SETCURSOR, wParam, lParam))
            return TRUE;
        // wParam names the window under the pointer. When a child's request climbs to its parent,
        // the handles differ here, so the parent answers FALSE without touching the cursor and the
        // child then sets its own.
        if (LOWORD(static_cast<DWORD_PTR>(lParam)) == HTCLIENT && reinterpret_cast<HWND>(wParam) == hWnd)
            SetCursor(ClassCursor(hWnd));
        return FALSE;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4) {
            // Sent as a message to the top-level window, not acted on here, so that window's own
            // procedures can see or refuse the command first.
            SendMessageW(TopLevelOf(hWnd), WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        }
        if (wParam == VK_SPACE) {
            SendMessageW(TopLevelOf(hWnd), WM_SYSCOMMAND, SC_KEYMENU, VK_SPACE);
            return 0;
        }
        // Shift+F10 asks for the context menu of the focused window, from the keyboard.
        if (wParam == VK_F10 && KeyShift()) {
            // Both coordinates are 0xFFFF, that is -1, the usual sign that the request came from
            // the keyboard and has no mouse position.
            SendMessageW(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), MAKELPARAM(0xFFFF, 0xFFFF));
            return 0;
        }
        return 0;
    case WM_SYSCOMMAND:
        // Keeps a command that reaches a control from closing, moving or minimising the whole
        // window.
        if (rec->parent)
            return 0;
        SystemCommand(hWnd, rec, static_cast<UINT>(wParam), lParam);
        return 0;
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_NCLBUTTONDOWN:
        if (wParam == static_cast<WPARAM>(HTCAPTION)) {
            HWND top = TopLevelOf(hWnd);
            WindowRecord* topRec = Lookup(top);
            QWindow* window = topRec ? topRec->widget->windowHandle() : nullptr;
            // The window manager moves the window where there is one; elsewhere (no
            // window manager, offscreen) the layer follows the mouse itself.
            if (!(window && window->startSystemMove()))
                BeginLayerMove(top);
        }
        return 0;
    case WM_CONTEXTMENU:
        // A child without a menu of its own passes the request up, so the Menu key on
        // any control reaches the window's system menu.
        if (rec->parent)
            return SendMessageW(rec->parent, WM_CONTEXTMENU, wParam, lParam);
        return 0;
    default:
        return 0;
    }
}
