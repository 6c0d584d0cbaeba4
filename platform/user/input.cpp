// Mouse and keyboard pieces: key codes, mouse tracking (hover and leave) and the
// layer's own window move.
#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include "platform/user/host_p.h"
#include "platform/user/input_p.h"
#include "platform/user/registry_p.h"

namespace quillet::user {

// Translates Qt key codes and button states into the platform's codes, produces hover and leave
// messages for windows, and drags a top-level window by watching the application's mouse events.
// _TrackMouseEvent arms a window through the flags in its WindowRecord; TrackingMouseMove,
// TrackingMouseLeave and the hover timer act only on what is armed, and sending the message uses
// the request up. NoteMouseGlobal has to record the mouse position before BeginLayerMove, which
// measures the drag from it.
UINT VirtualKeyFromQt(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<UINT>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<UINT>('0' + (key - Qt::Key_0));
    // Both ranges are contiguous, so the offset carries over: F5 is 4 past F1 and gives 0x74.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<UINT>(0x70 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    // Qt reports Shift+Tab as Key_Backtab. Both become VK_TAB, so the direction has to come from
    // the Shift state.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Delete: return VK_DELETE;
    default: return 0;
    }
}

// The bits add up: the left button held with Shift gives MK_LBUTTON | MK_SHIFT, 0x0001 | 0x0004 =
// 0x0005.
UINT MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    UINT f = 0;
    if (buttons & Qt::LeftButton)
        f |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        f |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        f |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        f |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        f |= MK_CONTROL;
    return f;
}

namespace {
// MK_* of the current buttons and modifiers.
UINT KeyStateFlags() { return MouseKeyFlags(QGuiApplication::mouseButtons(), QGuiApplication::keyboardModifiers()); }

QPoint g_lastMouseGlobal;
// Kept per thread, so a key noted on one thread does not change what KeyShift and its siblings
// report on another.
thread_local bool t_shift = false, t_control = false, t_alt = false;
}  // namespace
void NoteKeyModifiers(bool shift, bool control, bool alt)
{
    t_shift = shift;
    t_control = control;
    t_alt = alt;
}
bool KeyShift() { return t_shift; }
bool KeyControl() { return t_control; }
bool KeyAlt() { return t_alt; }

void NoteMouseGlobal(const QPoint& global) { g_lastMouseGlobal = global; }

void TrackingMouseMove(HWND hwnd, const QPoint& clientPos)
{
    WindowRecord* rec = Lookup(hwnd);
    if (!rec || !(rec->trackFlags & TME_HOVER) || !rec->hoverTimer)
        return;
    rec->hoverTimer->setProperty("pos", clientPos);
    // Starting a running timer restarts it, so the hover fires only after the pointer has rested
    // for the full interval.
    rec->hoverTimer->start();
}

void TrackingMouseLeave(HWND hwnd)
{
    WindowRecord* rec = Lookup(hwnd);
    if (!rec || !(rec->trackFlags & TME_LEAVE))
        return;
    // Cleared before the send, because the handler may ask for tracking again and that new request
    // must survive. A pending hover ends here too.
    rec->trackFlags = 0;
    if (rec->hoverTimer)
        rec->hoverTimer->stop();
    SendMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
}

// The layer's own move, where the window manager cannot move the window: follows
// the mouse from where the button went down until it is released.
namespace {
// Owns itself: it lives from BeginLayerMove until the left button is up or the window is found to
// be gone, then deletes itself through the event loop.
class LayerMove : public QObject {
public:
    LayerMove(QWidget* window, QPoint startMouse) : m_window(window), m_startMouse(startMouse), m_startPos(window->pos())
    {
        // Filtering on the application keeps the drag going when the pointer is over another
        // widget.
        qApp->installEventFilter(this);
    }
    ~LayerMove() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Only what is on screen gets mouse events. Events posted to other objects (the
        // wake-ups and posted messages of a window's thread) are left untouched: their
        // hand-over belongs to the queue, not to this filter.
        if (!watched->isWidgetType() && !watched->isWindowType())
            return false;
        if (e->type() == QEvent::MouseMove) {
            auto* me = static_cast<QMouseEvent*>(e);
            // The QPointer turns null if the window is destroyed during the drag. Deletion is
            // deferred because this object's own filter is still running.
            if (!m_window) {
                deleteLater();
                return false;
            }
            // A move without the left button means the release was not seen here, so the drag ends
            // now.
            if (!(me->buttons() & Qt::LeftButton)) {
                Finish();
                return false;
            }
            // Measured from the start, not the previous step, so rounding cannot build up: a
            // window at (100,50), pressed at (300,200) with the mouse now at (310,195), goes to
            // (110,45).
            m_window->move(m_startPos + (me->globalPosition().toPoint() - m_startMouse));
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() == Qt::LeftButton) {
                if (m_window)
                    m_window->move(m_startPos + (me->globalPosition().toPoint() - m_startMouse));
                Finish();
                return true;
            }
        }
        return false;
    }

private:
    void Finish()
    {
        // Removed at once, since deleteLater leaves the object alive for a while and further mouse
        // events would still reach it.
        qApp->removeEventFilter(this);
        deleteLater();
    }
    QPointer<QWidget> m_window;
    QPoint m_startMouse;
    QPoint m_startPos;
};
}  // namespace

void BeginLayerMove(HWND hwnd)
{
    WindowRecord* rec = Lookup(hwnd);
    if (!rec || !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        return;
    new LayerMove(rec->widget->window(), g_lastMouseGlobal);
}

}  // namespace quillet::user

using namespace quillet::user;

BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack)
{
    // The design's callers pass the platform's 32-bit size (16); this layout's own
    // size is accepted too.
    if (!lpEventTrack || (lpEventTrack->cbSize != sizeof(TRACKMOUSEEVENT) && lpEventTrack->cbSize != 16))
        return FALSE;
    HWND hwnd = lpEventTrack->hwndTrack;
    WindowRecord* rec = Lookup(hwnd);
    if (!rec)
        return FALSE;
    DWORD flags = lpEventTrack->dwFlags;
    if (flags & TME_CANCEL) {
        // Cancels only the kinds named: TME_CANCEL | TME_LEAVE leaves an armed hover and its timer
        // running.
        rec->trackFlags &= ~(flags & (TME_HOVER | TME_LEAVE));
        if (!(rec->trackFlags & TME_HOVER) && rec->hoverTimer)
            rec->hoverTimer->stop();
        return TRUE;
    }
    // As the platform does: asking for a leave while the pointer is already outside
    // gets the WM_MOUSELEAVE at once (posted).
    if (!rec->widget->underMouse()) {
        if (flags & TME_LEAVE)
            PostMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
        return TRUE;
    }
    rec->trackFlags |= flags & (TME_HOVER | TME_LEAVE);
    if (flags & TME_HOVER) {
        if (!rec->hoverTimer) {
            // The widget is the timer's parent, so the timer is destroyed with it.
            rec->hoverTimer = new QTimer(rec->widget);
            rec->hoverTimer->setSingleShot(true);
            QTimer* timer = rec->hoverTimer;
            QObject::connect(timer, &QTimer::timeout, [hwnd, timer] {
                WindowRecord* r = Lookup(hwnd);
                if (!r || !(r->trackFlags & TME_HOVER))
                    return;
                // Cleared first, so one request yields one hover and the handler can arm the next.
                r->trackFlags &= ~TME_HOVER;
                QPoint p = timer->property("pos").toPoint();
                SendMessageW(hwnd, WM_MOUSEHOVER, KeyStateFlags(), PackPoint(p));
            });
        }
        DWORD ms = lpEventTrack->dwHoverTime == HOVER_DEFAULT ? 400 : lpEventTrack->dwHoverTime;
        // A requested time of 0 becomes 1 ms.
        rec->hoverTimer->setInterval(static_cast<int>(std::max<DWORD>(ms, 1)));
        // Sets a starting position, as the pointer may already be at rest and send no further
        // move.
        rec->hoverTimer->setProperty("pos", rec->widget->mapFromGlobal(QCursor::pos()));
        rec->hoverTimer->start();
    }
    return TRUE;
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack) { return _TrackMouseEvent(lpEventTrack); }
