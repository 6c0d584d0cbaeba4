// The static control, the button and the progress bar: widgets of the layer's own
// that paint into their surfaces through WM_PAINT, as the platform's controls do.
#include <QtGui/QPainter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionButton>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <span>
#include <utility>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_bridge_p.h"
#include "platform/user/accessibility_p.h"
#include "platform/user/control_state_p.h"
#include "platform/user/host_p.h"
#include "platform/user/next_frame_p.h"
#include "platform/user/paint_cycle_p.h"
#include "platform/user/registry_p.h"
#include "platform/user/window_class_p.h"

namespace quillet::user {

namespace {

// RECT leaves out its right and bottom edges while QRect's corner constructor includes them: {0,
// 0, 10, 5} becomes the corners (0, 0) and (9, 4), still 10 wide and 5 high.
QRect ToQRect(const RECT& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

// Sends WM_COMMAND to the parent and waits for its answer: the control's id in the low word, the
// code in the high word, the control's handle in lParam. The parent's handler may destroy the
// control, so the callers below touch no member once this returns. Without a parent nothing is
// sent and the result is 0.
LRESULT NotifyParent(HWND h, UINT code)
{
    WindowRecord* rec = Lookup(h);
    if (!rec || !rec->parent)
        return 0;
    return SendMessageW(rec->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(rec->id), static_cast<WORD>(code)),
                        reinterpret_cast<LPARAM>(h));
}

// ---------------------------------------------------------------------------------
class StaticWidget : public HostedWidget<QWidget> {
public:
    explicit StaticWidget(QWidget* parent) : HostedWidget<QWidget>(parent) { setFocusPolicy(Qt::NoFocus); }

    LRESULT ClassProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        HWND h = m_hwnd;
        switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(h, &ps);
            if (hdc) {
                WindowRecord* rec = Lookup(h);
                // The default colours go into the DC before WM_CTLCOLORSTATIC is raised, so that
                // colours set in answer to it are not overwritten.
                SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
                SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
                HBRUSH brush = RequestColors(h, WM_CTLCOLORSTATIC, hdc);
                // Looked up afresh, since the colour request can run the program's code: if the
                // window is gone by now, nothing is drawn and only EndPaint follows.
                rec = Lookup(h);
                if (rec) {
                    RECT rc{0, 0, width(), height()};
                    if (brush)
                        FillRect(hdc, &rc, brush);
                    DWORD style = rec->style;
                    UINT flags;
                    // The type picks alignment and wrapping: SS_CENTER and SS_RIGHT wrap,
                    // SS_SIMPLE and SS_LEFTNOWORDWRAP stay on one line. A type without a case here
                    // is drawn as left-aligned, wrapped text.
                    switch (style & SS_TYPEMASK) {
                    case SS_CENTER: flags = DT_CENTER | DT_WORDBREAK; break;
                    case SS_RIGHT: flags = DT_RIGHT | DT_WORDBREAK; break;
                    case SS_SIMPLE:
                    case SS_LEFTNOWORDWRAP: flags = DT_LEFT | DT_SINGLELINE; break;
                    default: flags = DT_LEFT | DT_WORDBREAK; break;
                    }
                    if (style & SS_NOPREFIX)
                        flags |= DT_NOPREFIX;
                    // DT_VCENTER takes effect only together with DT_SINGLELINE, so such a static
                    // shows one line even if its type asked for wrapping.
                    if (style & SS_CENTERIMAGE)
                        flags |= DT_VCENTER | DT_SINGLELINE;
                    flags |= DT_EXPANDTABS;
                    // A static without a font of its own draws with the one already in the DC.
                    // What is selected here is put back before EndPaint.
                    HGDIOBJ oldFont = rec->font ? SelectObject(hdc, rec->font) : nullptr;
                    // Transparent, so that the text does not lay boxes of the background colour
                    // over the brush's fill.
                    int oldMode = SetBkMode(hdc, TRANSPARENT);
                    std::u16string text = rec->text;
                    DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &rc, flags);
                    SetBkMode(hdc, oldMode);
                    if (oldFont)
                        SelectObject(hdc, oldFont);
                }
            }
            EndPaint(h, &ps);
            return 0;
        }
        case WM_SETTEXT: {
            // The default processing stores the text and must come first: WindowTextChanged reads
            // it back to name the edit this static labels.
            LRESULT r = DefWindowProcW(h, msg, wParam, lParam);
            update();
            WindowTextChanged(h);
            return r;
        }
        // The parent hears of the click at the press, not at the release.
        case WM_LBUTTONDOWN:
            if (Lookup(h)->style & SS_NOTIFY)
                NotifyParent(h, STN_CLICKED);
            return 0;
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        default:
            return DefWindowProcW(h, msg, wParam, lParam);
        }
    }

    void StyleChanged(DWORD, DWORD) override
    {
        WindowRecord* rec = Lookup(m_hwnd);
        if (!rec)
            return;
        // Without SS_NOTIFY a static takes no clicks: they reach the window beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents, !(rec->style & SS_NOTIFY));
        ApplyCommonStyle(rec);
        update();
    }
};

// ---------------------------------------------------------------------------------
class ButtonWidget : public HostedWidget<QWidget> {
public:
    explicit ButtonWidget(QWidget* parent) : HostedWidget<QWidget>(parent) { setFocusPolicy(Qt::ClickFocus); }

    LRESULT ClassProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        HWND h = m_hwnd;
        switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:  // a push button takes a double click as a second press
            m_tracking = true;
            // A button whose policy has been set to NoFocus is pressed without taking the focus
            // from the control that has it.
            if (focusPolicy() != Qt::NoFocus)
                setFocus(Qt::MouseFocusReason);
            SetPushed(true);
            return 0;
        case WM_MOUSEMOVE:
            // While the mouse button is held, the push button pops up when the pointer leaves it
            // and sinks again when it returns. Moves without a press that began here change
            // nothing.
            if (m_tracking)
                SetPushed(rect().contains(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))));
            return 0;
        case WM_LBUTTONUP: {
            // A release whose press began elsewhere is no click.
            if (!m_tracking)
                return 0;
            m_tracking = false;
            // Decided before SetPushed(false), which clears m_pushed. The notification comes last,
            // with both flags already reset, so the parent's handler finds the button at rest and
            // may even destroy it.
            bool click = m_pushed && rect().contains(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
            SetPushed(false);
            if (click)
                NotifyParent(h, BN_CLICKED);
            return 0;
        }
        case WM_KEYDOWN:
            if (wParam == VK_SPACE)
                SetPushed(true);
            return RunBaseDefault();
        case WM_KEYUP:
            // Space clicks on release, and only if the button is down: a release whose press went
            // to another control falls through to the default.
            if (wParam == VK_SPACE && m_pushed) {
                SetPushed(false);
                NotifyParent(h, BN_CLICKED);
                return 0;
            }
            return RunBaseDefault();
        // Notifies the parent without showing a press. The accessible press action arrives here
        // too.
        case BM_CLICK:
            NotifyParent(h, BN_CLICKED);
            return 0;
        case BM_GETSTATE:
            return (m_pushed ? BST_PUSHED : 0) | (hasFocus() ? BST_FOCUS : 0);
        case BM_SETSTATE:
            // Changes only how the button looks; the parent is not told of a click.
            SetPushed(wParam != 0);
            return 0;
        case BM_SETSTYLE: {
            WindowRecord* rec = Lookup(h);
            // Only the low word, which holds the button's own style bits, is replaced; the window
            // styles above it stay. With wParam 1, 0x50010000 becomes 0x50010001.
            SetWindowLongW(h, GWL_STYLE, static_cast<LONG>((rec->style & ~0xFFFFu) | (wParam & 0xFFFF)));
            if (lParam)
                update();
            return 0;
        }
        case WM_GETDLGCODE: {
            // The dialog manager tells by these codes which button is the default one and which
            // could become it. Button types other than the two push buttons report plain
            // DLGC_BUTTON.
            DWORD type = Lookup(h)->style & BS_TYPEMASK;
            if (type == BS_DEFPUSHBUTTON)
                return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            if (type == BS_PUSHBUTTON)
                return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
            return DLGC_BUTTON;
        }
        case WM_PAINT:
            Paint(h);
            return 0;
        case WM_SETTEXT:
        case WM_ENABLE: {
            // The default runs first, so the repaint and the accessible name both use the new
            // state.
            LRESULT r = DefWindowProcW(h, msg, wParam, lParam);
            update();
            if (msg == WM_SETTEXT)
                WindowTextChanged(h);
            return r;
        }
        default:
            return DefWindowProcW(h, msg, wParam, lParam);
        }
    }

    void StyleChanged(DWORD, DWORD) override
    {
        if (WindowRecord* rec = Lookup(m_hwnd)) {
            ApplyCommonStyle(rec);
            update();
        }
    }

private:
    // Returning early when nothing changes spares a repaint on each mouse move during a press. The
    // repaint is synchronous: for an owner-drawn button the parent's WM_DRAWITEM handler runs
    // before this returns.
    void SetPushed(bool pushed)
    {
        if (m_pushed == pushed)
            return;
        m_pushed = pushed;
        // The platform's button redraws at once when its state changes.
        if (isVisible())
            repaint();
    }

    void Paint(HWND h)
    {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(h, &ps);
        if (!hdc) {
            // EndPaint is called on this path as well, so that each BeginPaint has its match.
            EndPaint(h, &ps);
            return;
        }
        SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
        SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
        // The brush that comes back is not used: the parent or Qt's style paints the background.
        RequestColors(h, WM_CTLCOLORBTN, hdc);
        WindowRecord* rec = Lookup(h);
        if (rec && (rec->style & BS_TYPEMASK) == BS_OWNERDRAW) {
            // The parent draws an owner-drawn button. It is asked for the whole button each time,
            // even when only the pushed or focus state changed, and reads those states from
            // itemState.
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_BUTTON;
            dis.CtlID = static_cast<UINT>(rec->id);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = (m_pushed ? ODS_SELECTED : 0) | (hasFocus() ? ODS_FOCUS : 0) |
                            ((rec->style & WS_DISABLED) ? ODS_DISABLED : 0);
            dis.hwndItem = h;
            dis.hDC = hdc;
            dis.rcItem = RECT{0, 0, width(), height()};
            if (rec->parent)
                SendMessageW(rec->parent, WM_DRAWITEM, static_cast<WPARAM>(rec->id), reinterpret_cast<LPARAM>(&dis));
        } else if (rec) {
            // Qt's style draws straight into the window's surface, not through the DC, so the clip
            // to the area being repainted is set here by hand.
            QPainter p(&rec->surface);
            p.setClipRect(ToQRect(ps.rcPaint));
            QStyleOptionButton opt;
            // Takes the enabled, focus and palette state from the widget; what the widget cannot
            // know, such as text, pushed state and default button, is filled in from the record
            // and m_pushed.
            opt.initFrom(this);
            opt.rect = rect();
            // The '&' marker stays in: Qt's style reads it as a mnemonic just as the platform
            // does.
            opt.text = QString::fromUtf16(rec->text.data(), static_cast<qsizetype>(rec->text.size()));
            opt.state |= m_pushed ? QStyle::State_Sunken : QStyle::State_Raised;
            if ((rec->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                opt.features |= QStyleOptionButton::DefaultButton;
            p.setFont(gdi::ToQFont(rec->font));
            style()->drawControl(QStyle::CE_PushButton, &opt, &p, this);
        }
        EndPaint(h, &ps);
    }

    bool m_pushed = false;
    bool m_tracking = false;
};

// ---------------------------------------------------------------------------------
// The bar's range and position. A worker moves the bar once per block of a file; its
// messages read and change them on the worker's own thread, under the bar's lock, and
// the bar shows where it stands at its next frame.
class ProgressState : public ControlState {
public:
    // The frame belongs to the widget, while a sending thread may hold this state longer. After
    // Retire no message gets as far as Schedule, so the pointer is not used from then on.
    explicit ProgressState(NextFrame* frame) : m_frame(frame) {}

    struct Shown {
        int low, high, pos;
    };
    // Copies all three values under one lock, so a painter cannot pair an old range with a new
    // position.
    Shown Read() const
    {
        std::lock_guard lock(m_mutex);
        return {m_low, m_high, m_pos};
    }

    // The bar's colour messages are not among these: the colours live in the widget and are
    // handled by its ClassProc.
    static constexpr UINT kHandled[] = {PBM_SETRANGE, PBM_SETRANGE32, PBM_GETRANGE, PBM_SETPOS,
                                        PBM_DELTAPOS, PBM_SETSTEP,    PBM_STEPIT,   PBM_GETPOS};
    std::span<const UINT> HandledMessages() const override { return kHandled; }

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        std::lock_guard lock(m_mutex);
        if (m_retired)
            return 0;
        switch (msg) {
        case PBM_SETRANGE: {
            LRESULT previous = MAKELONG(static_cast<WORD>(m_low), static_cast<WORD>(m_high));
            // Both limits come packed in lParam as unsigned 16-bit words: 0x00640000 sets the
            // range 0 to 100.
            SetRange(LOWORD(static_cast<DWORD_PTR>(lParam)), HIWORD(static_cast<DWORD_PTR>(lParam)));
            return previous;
        }
        case PBM_SETRANGE32: {
            // The reply has room for only the low 16 bits of each old limit; PBM_GETRANGE gives
            // them in full.
            LRESULT previous = MAKELONG(static_cast<WORD>(m_low), static_cast<WORD>(m_high));
            SetRange(static_cast<int>(wParam), static_cast<int>(lParam));
            return previous;
        }
        case PBM_GETRANGE:
            // The structure is optional: with a null lParam the caller gets just the one limit
            // that wParam picks, the low one if it is nonzero.
            if (auto* range = reinterpret_cast<PBRANGE*>(lParam))
                *range = PBRANGE{m_low, m_high};
            return wParam ? m_low : m_high;
        case PBM_SETPOS:
            return SetPos(static_cast<int>(wParam));
        case PBM_DELTAPOS:
            return SetPos(m_pos + static_cast<int>(wParam));
        case PBM_SETSTEP:
            return std::exchange(m_step, static_cast<int>(wParam));
        case PBM_STEPIT: {
            // A step past the top wraps round, carrying the excess: with range 0 to 100 and step
            // 10, 95 goes to 105 and so to 5. Landing exactly on 100 stays there, and the next
            // step gives 10. A negative step does not wrap; SetPos stops it at the low limit.
            int next = m_pos + m_step;
            return SetPos(next > m_high ? m_low + (next - m_high) : next);
        }
        case PBM_GETPOS:
            return m_pos;
        default:
            return 0;
        }
    }

    void Retire() override
    {
        // Taking the lock waits for a message still being handled on another thread, so none is
        // halfway through when this returns.
        std::lock_guard lock(m_mutex);
        m_retired = true;
    }

private:
    // Call with the lock held, as SetPos below; the mutex is not recursive, so neither may take it
    // again. A position outside the new range moves to its nearest end: 80 becomes 50 when the
    // range shrinks to 0 to 50.
    void SetRange(int low, int high)
    {
        m_low = low;
        m_high = high;
        // std::clamp needs its bounds in order, and a caller may pass a low limit above the high
        // one, hence min and max.
        m_pos = std::clamp(m_pos, std::min(m_low, m_high), std::max(m_low, m_high));
        m_frame->Schedule();
    }
    // Returns the previous position.
    int SetPos(int pos)
    {
        int previous = m_pos;
        m_pos = std::clamp(pos, std::min(m_low, m_high), std::max(m_low, m_high));
        // Setting the position it already has asks for no frame, so repeated equal reports from a
        // worker cost no repaint.
        if (m_pos != previous)
            m_frame->Schedule();
        return previous;
    }

    mutable std::mutex m_mutex;
    NextFrame* m_frame;
    bool m_retired = false;
    int m_low = 0, m_high = 100, m_pos = 0, m_step = 10;
};

class ProgressWidget : public HostedWidget<QWidget> {
public:
    explicit ProgressWidget(QWidget* parent) : HostedWidget<QWidget>(parent)
    {
        setFocusPolicy(Qt::NoFocus);
        // It paints all of itself: Qt need not repaint the parent beneath on each step.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // Shared ownership lets a sending thread finish with the state even if the widget goes
    // meanwhile.
    std::shared_ptr<ControlState> State() override { return m_state; }

    LRESULT ClassProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        HWND h = m_hwnd;
        switch (msg) {
        case PBM_SETBKCOLOR:
        case PBM_SETBARCOLOR: {
            // One path serves both colours. The reply is the colour set before, CLR_DEFAULT if
            // none was; sending CLR_DEFAULT goes back to the system colour.
            COLORREF& c = msg == PBM_SETBKCOLOR ? m_bk : m_bar;
            COLORREF previous = c;
            c = static_cast<COLORREF>(lParam);
            update();
            return static_cast<LRESULT>(previous);
        }
        case WM_ERASEBKGND:
            // Claims the erase as done, because Paint fills the whole background itself.
            return TRUE;
        case WM_PAINT:
            Paint(h);
            return 0;
        default:
            return DefWindowProcW(h, msg, wParam, lParam);
        }
    }

    void StyleChanged(DWORD, DWORD) override
    {
        if (WindowRecord* rec = Lookup(m_hwnd)) {
            ApplyCommonStyle(rec);
            update();
        }
    }

protected:
    // The frame sees each event first; those it takes go no further.
    bool event(QEvent* e) override { return m_frame.Event(e) || HostedWidget<QWidget>::event(e); }

private:
    void Paint(HWND h)
    {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        if (WindowRecord* rec = Lookup(h)) {
            QPainter p(&rec->surface);
            p.setClipRect(ToQRect(ps.rcPaint));
            QRect all = rect();
            // The system colours are looked up at each paint, so CLR_DEFAULT follows a change of
            // them.
            COLORREF bk = m_bk == CLR_DEFAULT ? GetSysColor(COLOR_BTNFACE) : m_bk;
            COLORREF bar = m_bar == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : m_bar;
            p.fillRect(all, gdi::ToQColor(bk));
            QRect inner = all;
            if (rec->style & WS_BORDER)
                inner.adjust(1, 1, -1, -1);
            const ProgressState::Shown at = m_state->Read();
            long long span = static_cast<long long>(at.high) - at.low;
            // A position of 30 in 0 to 100 on a bar 200 wide fills 30 * 200 / 100 = 60 pixels. The
            // product is formed in 64 bits because large ranges would overflow an int. An empty or
            // reversed range fills nothing, which also avoids dividing by zero.
            int fill = span > 0 ? static_cast<int>((static_cast<long long>(at.pos) - at.low) * inner.width() / span) : 0;
            if (fill > 0)
                p.fillRect(QRect(inner.left(), inner.top(), fill, inner.height()), gdi::ToQColor(bar));
            if (rec->style & WS_BORDER) {
                p.setPen(gdi::ToQColor(GetSysColor(COLOR_WINDOWFRAME)));
                // With a one-pixel pen drawRect reaches one pixel beyond the rectangle's size, so
                // it is shrunk by one to keep the right and bottom edges inside the widget.
                p.drawRect(all.adjusted(0, 0, -1, -1));
            }
        }
        EndPaint(h, &ps);
    }

    // Declared before m_state, which is built with its address. However many position changes come
    // before a frame, the callback reads none of them: the repaint fetches the latest values from
    // the state.
    NextFrame m_frame{this, [this] {
                          update();
                          ProgressValueChanged(this);
                      }};
    std::shared_ptr<ProgressState> m_state = std::make_shared<ProgressState>(&m_frame);
    COLORREF m_bk = CLR_DEFAULT, m_bar = CLR_DEFAULT;
};

}  // namespace

// The widget classes stay private to this namespace; the rest of the layer creates them through
// these three functions and sees them as WindowHost.
WindowHost* NewStaticHost(QWidget* parent) { return new StaticWidget(parent); }
WindowHost* NewButtonHost(QWidget* parent) { return new ButtonWidget(parent); }
WindowHost* NewProgressHost(QWidget* parent) { return new ProgressWidget(parent); }

}  // namespace quillet::user
