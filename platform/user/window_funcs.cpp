// Window functions: relatives, text, geometry, state and styles. Functions that touch
// a widget run on the window's owning thread (CallOnOwner), so they are safe from any
// thread; a dead handle gives 0 / FALSE.
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include "platform/user/dialog_p.h"
#include "platform/user/input_p.h"
#include "platform/user/message_p.h"
#include "platform/user/registry_p.h"
#include "platform/user/window_class_p.h"

using namespace quillet::user;

namespace {

// A RECT's right and bottom lie just outside the area, while QRect::right() is the last pixel
// inside. For left 10 and width 100 this gives 110, where QRect::right() would give 109.
RECT ToRect(const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// The screen position of the client area's top left corner. It reads the widget, so call it only
// on the owning thread.
QPoint ClientOrigin(WindowRecord* rec) { return rec->widget->mapToGlobal(QPoint(0, 0)); }

}  // namespace

// A child gives its parent, a top-level window its owner. The record is used without a null check
// here and in the functions below, because CallOnOwner runs the function only for a live window on
// its own thread; otherwise its 0 becomes a null handle.
HWND GetParent(HWND hWnd)
{
    return reinterpret_cast<HWND>(CallOnOwner(hWnd, [&] {
        WindowRecord* rec = Lookup(hWnd);
        return reinterpret_cast<LRESULT>(rec->parent ? rec->parent : rec->owner);
    }));
}

HWND GetAncestor(HWND hwnd, UINT gaFlags)
{
    return reinterpret_cast<HWND>(CallOnOwner(hwnd, [&]() -> LRESULT {
        WindowRecord* rec = Lookup(hwnd);
        switch (gaFlags) {
        // Unlike GetParent, this gives null for a top-level window even when it has an owner.
        case GA_PARENT: return reinterpret_cast<LRESULT>(rec->parent);
        case GA_ROOT: return reinterpret_cast<LRESULT>(TopLevelOf(hwnd));
        default: return 0;
        }
    }));
}

HWND GetWindow(HWND hWnd, UINT uCmd)
{
    if (uCmd != GW_OWNER)
        return nullptr;
    return reinterpret_cast<HWND>(CallOnOwner(hWnd, [&] {
        WindowRecord* rec = Lookup(hWnd);
        return reinterpret_cast<LRESULT>(rec->parent ? nullptr : rec->owner);
    }));
}

// Answered from the registry under its lock, so it needs no switch to the owning thread.
HWND GetDlgItem(HWND hDlg, int nIDDlgItem) { return ChildById(hDlg, nIDDlgItem); }

int GetDlgCtrlID(HWND hWnd)
{
    int id = 0;
    // A dead handle and a control whose id is 0 both give 0; callers cannot tell them apart.
    return IdOf(hWnd, &id) ? id : 0;
}

BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString)
{
    // Goes through the window's message chain and not straight to the record, because some
    // controls keep their own text. A null string is sent as an empty one.
    return SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString ? lpString : u"")) != 0;
}

int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount)
{
    // A negative count must stop here: cast to WPARAM it would become a huge buffer size.
    if (!lpString || nMaxCount <= 0)
        return 0;
    // Leaves a valid empty string in the buffer if the window is dead or nothing answers the
    // message.
    lpString[0] = 0;
    return static_cast<int>(SendMessageW(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount),
                                         reinterpret_cast<LPARAM>(lpString)));
}

int GetWindowTextLengthW(HWND hWnd) { return static_cast<int>(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0)); }

BOOL SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString)
{
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? SetWindowTextW(item, lpString) : FALSE;
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect)
{
    if (!lpRect)
        return FALSE;
    // The rectangle starts at (0, 0), so right and bottom are the width and height. For a dead
    // window lpRect stays untouched.
    return CallOnOwner(hWnd, [&]() -> LRESULT {
        *lpRect = ToRect(QRect(QPoint(0, 0), Lookup(hWnd)->widget->size()));
        return TRUE;
    }) != 0;
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect)
{
    if (!lpRect)
        return FALSE;
    return CallOnOwner(hWnd, [&]() -> LRESULT {
        WindowRecord* rec = Lookup(hWnd);
        // A top-level window is measured with its frame, already in screen coordinates. A child's
        // geometry is relative to its parent, so its origin is mapped to the screen first.
        QRect r = rec->widget->isWindow() ? rec->widget->frameGeometry()
                                          : QRect(ClientOrigin(rec), rec->widget->size());
        *lpRect = ToRect(r);
        return TRUE;
    }) != 0;
}

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint)
{
    if (!lpPoint)
        return FALSE;
    return CallOnOwner(hWnd, [&]() -> LRESULT {
        // With the client origin at (200, 150), the screen point (230, 160) becomes (30, 10).
        // ClientToScreen adds the same origin back.
        QPoint origin = ClientOrigin(Lookup(hWnd));
        lpPoint->x -= origin.x();
        lpPoint->y -= origin.y();
        return TRUE;
    }) != 0;
}

BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint)
{
    if (!lpPoint)
        return FALSE;
    return CallOnOwner(hWnd, [&]() -> LRESULT {
        QPoint origin = ClientOrigin(Lookup(hWnd));
        lpPoint->x += origin.x();
        lpPoint->y += origin.y();
        return TRUE;
    }) != 0;
}

BOOL SetWindowPos(HWND hWnd, HWND, int X, int Y, int cx, int cy, UINT uFlags)
{
    return CallOnOwner(hWnd, [&]() -> LRESULT {
        WindowRecord* rec = Lookup(hWnd);
        QWidget* w = rec->widget;
        // Position and size come before the show and hide flags, so a window being shown appears
        // in its final place.
        if (!(uFlags & SWP_NOMOVE)) {
            w->move(X, Y);
        }
        // The host sizes the widget, since a class with windows the user cannot size must move its
        // fixed size along. Negative sizes count as 0.
        if (!(uFlags & SWP_NOSIZE))
            rec->host->SetSize(QSize(std::max(cx, 0), std::max(cy, 0)));
        if (uFlags & SWP_FRAMECHANGED)
            w->update();
        if (uFlags & SWP_SHOWWINDOW)
            ShowWindow(hWnd, SW_SHOW);
        if (uFlags & SWP_HIDEWINDOW)
            ShowWindow(hWnd, SW_HIDE);
        return TRUE;
    }) != 0;
}

BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint)
{
    return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight, SWP_NOZORDER | (bRepaint ? 0 : SWP_NOREDRAW));
}

// Shows, hides or changes the state of the widget, and keeps WS_VISIBLE in the record in step with
// it, because IsWindowVisible reads that bit and not the widget. Returns whether the window was
// visible before, not whether the call worked.
BOOL ShowWindow(HWND hWnd, int nCmdShow)
{
    return CallOnOwner(hWnd, [&]() -> LRESULT {
        WindowRecord* rec = Lookup(hWnd);
        QWidget* w = rec->widget;
        bool wasVisible = rec->style & WS_VISIBLE;
        switch (nCmdShow) {
        case SW_HIDE:
            w->hide();
            rec->style &= ~WS_VISIBLE;
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
            w->showMinimized();
            rec->style |= WS_VISIBLE;
            break;
        case SW_SHOWMAXIMIZED:
            w->showMaximized();
            rec->style |= WS_VISIBLE;
            break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
            // A child has no minimised or maximised state to leave, so it is simply shown.
            if (w->isWindow())
                w->showNormal();
            else
                w->show();
            rec->style |= WS_VISIBLE;
            break;
        default:
            w->show();
            rec->style |= WS_VISIBLE;
            break;
        }
        return wasVisible ? TRUE : FALSE;
    }) != 0;
}

BOOL IsIconic(HWND hWnd)
{
    return CallOnOwner(hWnd, [&]() -> LRESULT { return Lookup(hWnd)->widget->window()->isMinimized(); }) != 0;
}

BOOL IsWindowVisible(HWND hWnd)
{
    return CallOnOwner(hWnd, [&]() -> LRESULT {
        WindowRecord* rec = Lookup(hWnd);
        // Climbs from the window through its parents, and each must have WS_VISIBLE. A button with
        // the bit set inside a hidden dialog is therefore not visible. Owners do not count.
        for (; rec; rec = Lookup(rec->parent)) {
            if (!(rec->style & WS_VISIBLE))
                return FALSE;
            if (!rec->parent)
                break;
        }
        return TRUE;
    }) != 0;
}

BOOL IsWindowEnabled(HWND hWnd)
{
    // IsWindow comes first because a dead handle reads as style 0, which would pass for enabled.
    // Only the window's own bit counts, not its parents'.
    return IsWindow(hWnd) && !(GetWindowLongW(hWnd, GWL_STYLE) & WS_DISABLED);
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable)
{
    // Returns whether the window was disabled before, not success. Disabling a window that is
    // already disabled leaves the style equal, so no WM_ENABLE is sent and TRUE comes back.
    LONG style = GetWindowLongW(hWnd, GWL_STYLE);
    BOOL wasDisabled = (style & WS_DISABLED) ? TRUE : FALSE;
    DWORD s = static_cast<DWORD>(style);
    s = bEnable ? (s & ~WS_DISABLED) : (s | WS_DISABLED);
    if (s != static_cast<DWORD>(style)) {
        // Goes through SetWindowLongW so that the host's StyleChanged brings the widget in line
        // before the window hears WM_ENABLE.
        SetWindowLongW(hWnd, GWL_STYLE, static_cast<LONG>(s));
        SendMessageW(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    }
    return wasDisabled;
}

HWND SetFocus(HWND hWnd)
{
    HWND previous = GetFocus();
    // Lookup is null for a dead window or one of another thread; the focus then stays put and the
    // current holder is still returned.
    if (WindowRecord* rec = Lookup(hWnd)) {
        QWidget* w = rec->widget;
        // Click focus leaves the widget out of Qt's Tab chain, and the new policy stays after this
        // call.
        if (w->focusPolicy() == Qt::NoFocus)
            w->setFocusPolicy(Qt::ClickFocus);
        w->setFocus(Qt::OtherFocusReason);
        // In an inactive window setFocus only marks the widget to get the focus later, so a
        // visible window is activated as well.
        if (!w->window()->isActiveWindow() && w->window()->isVisible())
            w->window()->activateWindow();
    }
    return previous;
}

HWND GetFocus()
{
    // Focus belongs to the thread's windows, active or not (as on the platform): the
    // focus child of the innermost modal dialog when the application is not active.
    QWidget* w = QApplication::focusWidget();
    if (!w) {
        WindowRecord* modal = Lookup(ActiveModalDialog());
        w = modal ? modal->widget->focusWidget() : nullptr;
    }
    // The focus may sit on an inner widget of a control; the nearest ancestor that is a window
    // gives the handle.
    return w ? WindowFromWidget(w) : nullptr;
}

LONG GetWindowLongW(HWND hWnd, int nIndex)
{
    // A style with the top bit set is negative as a LONG, but the casts keep its bits. An unknown
    // index and a dead window both read as 0.
    return static_cast<LONG>(CallOnOwner(hWnd, [&]() -> LRESULT {
        WindowRecord* rec = Lookup(hWnd);
        switch (nIndex) {
        case GWL_STYLE: return static_cast<LONG>(rec->style);
        case GWL_EXSTYLE: return static_cast<LONG>(rec->exStyle);
        case GWL_ID: return rec->id;
        default: return 0;
        }
    }));
}

LONG SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong)
{
    return static_cast<LONG>(CallOnOwner(hWnd, [&]() -> LRESULT {
        WindowRecord* rec = Lookup(hWnd);
        // Both old styles are saved before the switch, because StyleChanged runs when the record
        // already holds the new ones and needs the old to compare.
        DWORD oldStyle = rec->style, oldEx = rec->exStyle;
        LONG previous = 0;
        switch (nIndex) {
        case GWL_STYLE:
            previous = static_cast<LONG>(rec->style);
            rec->style = static_cast<DWORD>(dwNewLong);
            break;
        case GWL_EXSTYLE:
            previous = static_cast<LONG>(rec->exStyle);
            rec->exStyle = static_cast<DWORD>(dwNewLong);
            break;
        case GWL_ID:
            previous = rec->id;
            rec->id = dwNewLong;
            // An id does not affect the widget, so the host is not told.
            return previous;
        default:
            return 0;
        }
        rec->host->StyleChanged(oldStyle, oldEx);
        return previous;
    }));
}

// Knows only Shift, Control and Alt, from the modifiers noted for the key message in hand; other
// keys read as up. A key that is down sets the high bit, which makes the result negative.
SHORT GetKeyState(int nVirtKey)
{
    const bool down = (nVirtKey == VK_SHIFT && KeyShift()) || (nVirtKey == VK_CONTROL && KeyControl()) ||
                      (nVirtKey == VK_MENU && KeyAlt());
    return down ? static_cast<SHORT>(0x8000) : 0;
}
