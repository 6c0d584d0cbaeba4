// Dialog windows: creation from a template, the dialog manager's default processing
// and keyboard (Enter, Esc, Tab), the modal loop and its placement rules.
#include <QtCore/QEventLoop>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QResizeEvent>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cwctype>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_bridge_p.h"
#include "platform/user/accessibility_p.h"
#include "platform/user/dialog_p.h"
#include "platform/user/host_p.h"
#include "platform/user/input_p.h"
#include "platform/user/registry_p.h"
#include "platform/user/system_menu_p.h"
#include "platform/user/window_class_p.h"

namespace quillet::user {

namespace {

thread_local std::vector<HWND> t_modalStack;

class DialogWidget : public HostedWidget<QWidget> {
public:
    LRESULT ClassProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        HWND h = m_hwnd;
        // The dialog's own procedure first. Its result is the message's for
        // WM_INITDIALOG; for any other message it only says whether it took it.
        if (WindowRecord* rec = Lookup(h); rec && rec->dialogProc) {
            INT_PTR taken = rec->dialogProc(h, msg, wParam, lParam);
            if (msg == WM_INITDIALOG)
                return taken;
            if (taken)
                return 0;
        }
        switch (msg) {
        case WM_ERASEBKGND: {
            HDC hdc = reinterpret_cast<HDC>(wParam);
            auto brush = reinterpret_cast<HBRUSH>(
                SendMessageW(h, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(h)));
            if (!brush)
                brush = GetSysColorBrush(COLOR_BTNFACE);
            RECT rc;
            GetClientRect(h, &rc);
            FillRect(hdc, &rc, brush);
            return TRUE;
        }
        case WM_CLOSE:
            SendMessageW(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(h, IDCANCEL)));
            return 0;
        case WM_CONTEXTMENU: {
            // The system menu: from the keyboard anywhere in the window (at the window,
            // as Alt+Space), with the mouse only on the background, not on a control.
            QPoint at(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            if (at == QPoint(-1, -1))
                ShowSystemMenu(h, mapToGlobal(QPoint(0, 0)));
            else if (reinterpret_cast<HWND>(wParam) == h)
                ShowSystemMenu(h, at);
            return 0;
        }
        case WM_INITDIALOG:
            return TRUE;
        case WM_GETDLGCODE:
            return 0;
        default:
            return DefWindowProcW(h, msg, wParam, lParam);
        }
    }

    void StyleChanged(DWORD, DWORD) override
    {
        if (WindowRecord* rec = Lookup(m_hwnd))
            ApplyCommonStyle(rec);
        KeepSize();
    }

    // A window of fixed size is fixed at the new size, so the window manager learns
    // it before it is asked for it.
    void SetSize(const QSize& size) override
    {
        if (Fixed())
            setFixedSize(size);
        else
            resize(size);
    }

protected:
    // The widget is sized only by the program (the template, SetWindowPos); a size
    // forced from outside stops at the native window (below).
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Resize)
            KeepSize();
        else if (e->type() == QEvent::WinIdChange && windowHandle())
            windowHandle()->installEventFilter(this);
        return HostedWidget<QWidget>::event(e);
    }

    // A size forced on the native window of a window without a sizing border (by a
    // window manager that ignores the size hints, or another program) never reaches
    // the widget, so nothing is laid out, painted or allocated at that size, and the
    // native window is asked back to the window's own size. Asked once: whoever forces
    // it again gets their way with the native window, which then shows the window at
    // its own size and nothing beyond.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched != windowHandle() || e->type() != QEvent::Resize || !Fixed())
            return HostedWidget<QWidget>::eventFilter(watched, e);
        if (static_cast<QResizeEvent*>(e)->size() == size()) {
            m_askedBack = false;
            return HostedWidget<QWidget>::eventFilter(watched, e);
        }
        if (!m_askedBack) {
            m_askedBack = true;
            windowHandle()->resize(size());
        }
        return true;
    }

private:
    bool Fixed() const
    {
        const WindowRecord* rec = Lookup(m_hwnd);
        return rec && isWindow() && !(rec->style & WS_THICKFRAME);
    }

    // On the platform a window without a sizing border has no size for the user to
    // change. The window manager learns it from the size hints (X11: minimum =
    // maximum; Wayland: the shell's minimum and maximum, to which Qt also holds any
    // size the compositor asks for), so it offers neither resizing nor Maximize.
    void KeepSize()
    {
        if (Fixed()) {
            setFixedSize(size());
        } else if (minimumSize() == maximumSize()) {
            setMinimumSize(0, 0);
            setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
    }

    bool m_askedBack = false;
};

int ButtonType(HWND h) { return static_cast<int>(static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)) & BS_TYPEMASK); }

bool IsPushButton(HWND h)
{
    WindowRecord* rec = Lookup(h);
    if (!rec || rec->kind != WindowKind::Button)
        return false;
    int type = ButtonType(h);
    return type == static_cast<int>(BS_PUSHBUTTON) || type == static_cast<int>(BS_DEFPUSHBUTTON);
}

bool IsDescendant(HWND ancestor, HWND h)
{
    for (WindowRecord* rec = Lookup(h); rec; rec = Lookup(rec->parent)) {
        if (rec->hwnd == ancestor)
            return true;
        if (!rec->parent)
            break;
    }
    return false;
}

HFONT FontFromTemplate(const DialogTemplate& t)
{
    if (!(t.style & DS_SETFONT) || t.pointSize <= 0)
        return nullptr;
    LOGFONTW lf{};
    lf.lfHeight = -MulDiv(t.pointSize, GetDeviceCaps(nullptr, LOGPIXELSY), 72);
    lf.lfWeight = t.weight;
    lf.lfItalic = t.italic ? 1 : 0;
    lf.lfCharSet = t.charSet;
    size_t n = std::min<size_t>(t.faceName.size(), LF_FACESIZE - 1);
    std::copy_n(t.faceName.data(), n, lf.lfFaceName);
    return CreateFontIndirectW(&lf);
}

QScreen* ScreenOf(QWidget* w)
{
    QScreen* s = w ? w->screen() : nullptr;
    return s ? s : QGuiApplication::primaryScreen();
}

// Where the dialog manager puts a dialog as it shows it: DS_CENTER in the middle of the
// work area, otherwise where the template (or its WM_INITDIALOG) put it; either way
// inside the work area, its top-left corner winning when it is too big. Centring over
// the owner is the class framework's business, in WM_INITDIALOG.
void Place(WindowRecord* rec)
{
    QWidget* w = rec->widget;
    WindowRecord* owner = Lookup(rec->owner);
    QScreen* screen = ScreenOf(owner ? owner->widget : nullptr);
    QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    QRect target = w->frameGeometry();
    if (rec->style & DS_CENTER)
        target.moveCenter(work.center());
    target.moveLeft(std::max(work.left(), std::min(target.left(), work.right() + 1 - target.width())));
    target.moveTop(std::max(work.top(), std::min(target.top(), work.bottom() + 1 - target.height())));
    w->move(target.topLeft());
}

}  // namespace

WindowHost* NewDialogHost() { return new DialogWidget; }

void ApplyCommonStyle(WindowRecord* rec)
{
    QWidget* w = rec->widget;
    bool enabled = !(rec->style & WS_DISABLED);
    if (w->testAttribute(Qt::WA_ForceDisabled) == enabled)
        w->setEnabled(enabled);
    // Visibility follows WS_VISIBLE for child windows; top-level windows are shown and
    // hidden by ShowWindow and the modal loop.
    if (rec->parent) {
        bool visible = rec->style & WS_VISIBLE;
        if (w->isHidden() == visible)
            w->setVisible(visible);
    }
}

// The dialog base units of a font: its average character width and its height.
static void DialogBaseUnits(HFONT font, int* cx, int* cy)
{
    QFontMetrics fm(gdi::ToQFont(font));
    int width = fm.horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    *cx = (width / 26 + 1) / 2;
    *cy = fm.height();
}

HWND CreateDialogFromTemplate(const DialogTemplate& t, HWND owner, const std::function<void(HWND)>& onCreated,
                              LPARAM initParam)
{
    WindowHost* host = NewDialogHost();
    QWidget* w = host->Widget();
    Qt::WindowFlags flags = Qt::Window;
    if ((t.style & WS_CAPTION) != WS_CAPTION)
        flags |= Qt::FramelessWindowHint;
    w->setWindowFlags(flags);

    auto rec = std::make_unique<WindowRecord>();
    rec->kind = WindowKind::Dialog;
    rec->widget = w;
    rec->host = host;
    rec->owner = Lookup(owner) ? owner : nullptr;
    rec->style = t.style & ~WS_VISIBLE;
    rec->exStyle = t.exStyle;
    rec->text = t.caption;
    HWND h = RegisterWindow(std::move(rec));
    host->Bind(h);
    MakeAccessible(h);
    w->setWindowTitle(QString::fromUtf16(t.caption.data(), static_cast<qsizetype>(t.caption.size())));
    if (onCreated)
        onCreated(h);
    if (!Lookup(h))
        return nullptr;

    HFONT font = FontFromTemplate(t);
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    WindowRecord* r = Lookup(h);
    if (!r)
        return nullptr;
    if (font) {
        r->font = font;
        r->ownsFont = true;
    }
    DialogBaseUnits(r->font, &r->baseUnitX, &r->baseUnitY);

    RECT frame{t.x, t.y, t.x + t.cx, t.y + t.cy};
    MapDialogRect(h, &frame);
    w->resize(frame.right - frame.left, frame.bottom - frame.top);
    QPoint origin(frame.left, frame.top);
    if (WindowRecord* o = Lookup(r->owner); o && !(t.style & DS_ABSALIGN))
        origin += o->widget->mapToGlobal(QPoint(0, 0));
    w->move(origin);

    for (const DialogItemTemplate& item : t.items) {
        RECT rc{item.x, item.y, item.x + item.cx, item.y + item.cy};
        MapDialogRect(h, &rc);
        HWND child = CreateControl(item.className, item.text, item.style | WS_CHILD, item.exStyle,
                                   QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top), h, item.id);
        if (!child) {
            DestroyWindow(h);
            return nullptr;
        }
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    if (!Lookup(h))
        return nullptr;
    NameFieldsByLabels(h);

    HWND first = GetNextDlgTabItem(h, nullptr, FALSE);
    LRESULT focusDefault = SendMessageW(h, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam);
    r = Lookup(h);
    if (!r)
        return nullptr;
    if (focusDefault && first)
        r->initialFocus = first;
    return h;
}

// Places and shows the dialog, runs the modal loop until EndDialog, hides it and returns
// the code (the window is not destroyed; the owner is DialogBoxParamW's business).
static INT_PTR RunModalLoop(HWND hDlg)
{
    WindowRecord* rec = Lookup(hDlg);
    if (!rec)
        return -1;
    if (rec->endDialog)
        return rec->modalResult;
    HWND owner = rec->owner;
    if (WindowRecord* o = Lookup(owner)) {
        o->widget->winId();
        rec->widget->winId();
        if (rec->widget->windowHandle() && o->widget->windowHandle())
            rec->widget->windowHandle()->setTransientParent(o->widget->windowHandle());
    }
    Place(rec);
    ShowWindow(hDlg, SW_SHOW);
    rec = Lookup(hDlg);
    if (!rec)
        return -1;
    rec->widget->activateWindow();
    if (rec->initialFocus)
        SetFocus(rec->initialFocus);
    QEventLoop loop;
    rec->modalLoop = &loop;
    t_modalStack.push_back(hDlg);
    if (!rec->endDialog)
        loop.exec(QEventLoop::DialogExec);
    std::erase(t_modalStack, hDlg);

    INT_PTR result = IDCANCEL;  // the window died without EndDialog
    if (WindowRecord* r = Lookup(hDlg)) {
        r->modalLoop = nullptr;
        result = r->modalResult;
    }
    if (Lookup(hDlg))
        ShowWindow(hDlg, SW_HIDE);
    return result;
}

HWND ActiveModalDialog()
{
    for (auto it = t_modalStack.rbegin(); it != t_modalStack.rend(); ++it)
        if (Lookup(*it))
            return *it;
    return nullptr;
}

HWND CreateControl(const std::u16string& className, const std::u16string& text, DWORD style, DWORD exStyle,
                   const QRect& pixels, HWND parent, int id)
{
    WindowRecord* p = Lookup(parent);
    if (!p)
        return nullptr;
    std::u16string name;
    for (char16_t c : className)
        name.push_back(c < 128 ? static_cast<char16_t>(std::towlower(c)) : c);
    WindowKind kind;
    WindowHost* host;
    if (name == u"button")
        kind = WindowKind::Button, host = NewButtonHost(p->widget);
    else if (name == u"static")
        kind = WindowKind::Static, host = NewStaticHost(p->widget);
    else if (name == u"edit")
        kind = WindowKind::Edit, host = NewEditHost(p->widget, style);
    else if (name == u"msctls_progress32")
        kind = WindowKind::Progress, host = NewProgressHost(p->widget);
    else
        return nullptr;
    QWidget* w = host->Widget();
    w->setGeometry(pixels);
    auto rec = std::make_unique<WindowRecord>();
    rec->kind = kind;
    rec->widget = w;
    rec->host = host;
    rec->state = host->State();
    rec->parent = parent;
    rec->id = id;
    rec->style = style;
    rec->exStyle = exStyle;
    if (kind != WindowKind::Edit)
        rec->text = text;
    HWND h = RegisterWindow(std::move(rec));
    host->Bind(h);
    MakeAccessible(h);
    if (kind == WindowKind::Edit)
        SendMessageW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    WindowRecord* r = Lookup(h);
    host->StyleChanged(0, 0);
    ApplyCommonStyle(r);
    return h;
}

}  // namespace quillet::user

using namespace quillet::user;

INT_PTR DialogBoxParamW(HINSTANCE, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    if (!IS_INTRESOURCE(lpTemplateName))
        return -1;
    auto tmpl = LoadDialogTemplate(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpTemplateName)));
    if (!tmpl)
        return -1;
    // The owner is disabled before the dialog exists, so WM_INITDIALOG already finds
    // it so, and enabled again before the dialog goes, so it takes the activation back.
    HWND owner = hWndParent ? GetAncestor(hWndParent, GA_ROOT) : nullptr;
    const bool disabledOwner = owner && IsWindowEnabled(owner);
    if (disabledOwner)
        EnableWindow(owner, FALSE);
    HWND h = CreateDialogFromTemplate(
        *tmpl, owner,
        [lpDialogFunc](HWND created) {
            if (WindowRecord* rec = Lookup(created))
                rec->dialogProc = lpDialogFunc;
        },
        dwInitParam);
    INT_PTR result = h ? RunModalLoop(h) : -1;
    if (disabledOwner)
        EnableWindow(owner, TRUE);
    if (h && IsWindow(h))
        DestroyWindow(h);
    if (WindowRecord* o = Lookup(owner); o && o->widget->isVisible())
        o->widget->activateWindow();
    return result;
}

BOOL EndDialog(HWND hDlg, INT_PTR nResult)
{
    WindowRecord* rec = Lookup(hDlg);
    if (!rec)
        return FALSE;
    rec->modalResult = nResult;
    rec->endDialog = true;
    if (rec->modalLoop)
        rec->modalLoop->exit(0);
    return TRUE;
}

BOOL MapDialogRect(HWND hDlg, LPRECT lpRect)
{
    WindowRecord* rec = Lookup(hDlg);
    if (!rec || !lpRect)
        return FALSE;
    lpRect->left = MulDiv(lpRect->left, rec->baseUnitX, 4);
    lpRect->right = MulDiv(lpRect->right, rec->baseUnitX, 4);
    lpRect->top = MulDiv(lpRect->top, rec->baseUnitY, 8);
    lpRect->bottom = MulDiv(lpRect->bottom, rec->baseUnitY, 8);
    return TRUE;
}

HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious)
{
    std::vector<HWND> stops;
    for (HWND child : ChildWindows(hDlg)) {
        DWORD style = static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE));
        if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED))
            stops.push_back(child);
    }
    if (stops.empty())
        return nullptr;
    auto it = std::find(stops.begin(), stops.end(), hCtl);
    if (it == stops.end())
        return bPrevious ? stops.back() : stops.front();
    size_t i = static_cast<size_t>(it - stops.begin());
    size_t n = stops.size();
    return stops[bPrevious ? (i + n - 1) % n : (i + 1) % n];
}

BOOL IsDialogMessageW(HWND hDlg, LPMSG lpMsg)
{
    WindowRecord* rec = Lookup(hDlg);
    if (!rec || !lpMsg || rec->kind != WindowKind::Dialog || !IsDescendant(hDlg, lpMsg->hwnd))
        return FALSE;
    if (lpMsg->message != WM_KEYDOWN)
        return FALSE;
    switch (lpMsg->wParam) {
    case VK_TAB: {
        if (KeyControl() || KeyAlt())
            return FALSE;
        HWND focus = GetFocus();
        HWND next = GetNextDlgTabItem(hDlg, IsDescendant(hDlg, focus) ? focus : nullptr, KeyShift());
        if (next)
            SetFocus(next);
        return TRUE;
    }
    case VK_RETURN: {
        HWND focus = GetFocus();
        // A multi-line edit wants every key, Enter too. With ES_WANTRETURN it keeps it; without,
        // it hands it to the dialog's default button (IDOK) when the dialog has one, and
        // keeps it when not: Enter there does not end a dialog without an OK button.
        if (WindowRecord* f = Lookup(focus); f && f->kind == WindowKind::Edit && (f->style & ES_MULTILINE)) {
            if (f->style & ES_WANTRETURN)
                return FALSE;
            HWND ok = GetDlgItem(hDlg, IDOK);
            if (ok && IsWindowEnabled(ok) && !KeyControl()) {
                SetFocus(ok);
                SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
            }
            return TRUE;
        }
        int id = IDOK;
        HWND ctl = GetDlgItem(hDlg, IDOK);
        // A focused push button is the default one; an owner-drawn button never is.
        if (IsDescendant(hDlg, focus) && focus != hDlg && IsPushButton(focus)) {
            id = GetDlgCtrlID(focus);
            ctl = focus;
        }
        SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(ctl));
        return TRUE;
    }
    case VK_ESCAPE:
        SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(hDlg, IDCANCEL)));
        return TRUE;
    default:
        return FALSE;
    }
}
