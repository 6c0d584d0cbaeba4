// Private: the bridge between a window's Qt widget and its messages. Every window
// class is HostedWidget<SomeQWidget>: Qt's events on the widget become the window's
// messages (input first through PreTranslateMessage of the window and its parents),
// sent through the window's procedure chain; the class's default processing of an
// input message runs the Qt base class's handler for the event being translated.
#pragma once

#include <QtCore/QMimeData>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPaintEvent>
#include <QtWidgets/QWidget>

#include <functional>

#include "platform/user/cursor_p.h"
#include "platform/user/dragdrop_p.h"
#include "platform/user/dialog_p.h"
#include "platform/user/message_p.h"
#include "platform/user/input_p.h"
#include "platform/user/paint_cycle_p.h"
#include "platform/user/registry_p.h"
#include "platform/user/window_class_p.h"

namespace quillet::user {

UINT VirtualKeyFromQt(int key);
UINT MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
inline LPARAM PackPoint(const QPoint& p)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<short>(p.x())), static_cast<WORD>(static_cast<short>(p.y())));
}

template <class Base>
class HostedWidget : public Base, public WindowHost {
public:
    template <class... Args>
    explicit HostedWidget(Args&&... args) : Base(std::forward<Args>(args)...)
    {
        this->setMouseTracking(true);
        this->setAcceptDrops(true);
    }

    HWND m_hwnd = nullptr;

    QWidget* Widget() override { return this; }
    void Bind(HWND hwnd) override { m_hwnd = hwnd; }
    HWND Handle() const override { return m_hwnd; }
    bool Busy() const override { return m_depth > 0; }

protected:
    using BaseFn = std::function<bool(QEvent*)>;

    // Own-drawn classes paint through WM_ERASEBKGND/WM_PAINT on the window's surface;
    // the others let their Qt base paint.
    virtual bool OwnDrawn() const { return true; }
    // Called before the Qt base paints (colours of Qt-drawn classes).
    virtual void BeforeBasePaint() {}
    // Maps a widget position to the client area (scroll areas: viewport offset).
    virtual QPoint ClientPos(const QPoint& p) const { return p; }

    // The class's default processing of the input message being translated: the Qt
    // base handler of the current event, at most once.
    LRESULT RunBaseDefault()
    {
        if (m_current && m_base && !m_baseRan) {
            m_baseRan = true;
            m_baseResult = (*m_base)(m_current);
        }
        return 0;
    }
    QEvent* CurrentEvent() const { return m_current; }

    bool event(QEvent* e) override
    {
        return Translate(e, [this](QEvent* x) { return Base::event(x); });
    }

    bool Translate(QEvent* e, const BaseFn& base)
    {
        ++m_depth;
        struct Guard {
            int& d;
            ~Guard() { --d; }
        } guard{m_depth};
        HWND h = m_hwnd;
        if (!h || !Lookup(h))
            return base(e);
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            if (!this->isEnabled())
                return base(e);  // a disabled window gets no mouse input; its parent does
            return TranslateMouse(h, static_cast<QMouseEvent*>(e), base);
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (!this->isEnabled())
                return base(e);
            return TranslateKey(h, static_cast<QKeyEvent*>(e), base);
        case QEvent::ContextMenu: {
            auto* ce = static_cast<QContextMenuEvent*>(e);
            // From the keyboard (the Menu key) the position is (-1, -1): the menu opens
            // at the window, not wherever the mouse happens to be.
            LPARAM at = ce->reason() == QContextMenuEvent::Keyboard ? MAKELPARAM(0xFFFF, 0xFFFF)
                                                                     : PackPoint(ce->globalPos());
            Dispatch({h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), at, 0, {0, 0}}, e, base);
            e->accept();
            return true;
        }
        case QEvent::Leave:
            TrackingMouseLeave(h);
            return base(e);
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* de = static_cast<QDropEvent*>(e);
            if (DropTarget(h) && TakesAsCopy(de))
                return true;
            de->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* de = static_cast<QDropEvent*>(e);
            HWND target = DropTarget(h);
            if (!target || !TakesAsCopy(de)) {
                de->ignore();
                return true;
            }
            auto paths = PathsFromUriList(de->mimeData()->data(QStringLiteral("text/uri-list")));
            if (paths.empty())
                return true;
            if (HDROP drop = MakeDropRecord(paths))
                SendMessageW(target, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
            return true;
        }
        case QEvent::Close:
            // Closing by the window manager (or Alt+F4 it handles) is the system
            // menu's Close.
            if (this->isWindow()) {
                e->ignore();
                SendMessageW(h, WM_SYSCOMMAND, SC_CLOSE, 0);
                return true;
            }
            return base(e);
        case QEvent::Paint:
            if (OwnDrawn()) {
                PaintCycle(h, static_cast<QPaintEvent*>(e)->rect(), this);
                return true;
            }
            BeforeBasePaint();
            return base(e);
        case QEvent::ScreenChangeInternal:
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
        case QEvent::DevicePixelRatioChange:
#endif
            // On a screen of another scale the surface is made again at the next
            // paint; all of it is painted anew.
            InvalidateRect(h, nullptr, TRUE);
            return base(e);
        case QEvent::ApplicationPaletteChange:
            if (this->isWindow())
                BroadcastSysColorChange(h);
            return base(e);
        default:
            return base(e);
        }
    }

    bool TranslateMouse(HWND h, QMouseEvent* me, const BaseFn& base)
    {
        NoteMouseGlobal(me->globalPosition().toPoint());
        QPoint p = ClientPos(me->position().toPoint());
        UINT msg = 0;
        switch (me->type()) {
        case QEvent::MouseButtonPress:
            msg = me->button() == Qt::LeftButton ? WM_LBUTTONDOWN : me->button() == Qt::RightButton ? WM_RBUTTONDOWN : 0;
            break;
        case QEvent::MouseButtonRelease:
            msg = me->button() == Qt::LeftButton ? WM_LBUTTONUP : me->button() == Qt::RightButton ? WM_RBUTTONUP : 0;
            break;
        case QEvent::MouseButtonDblClick:
            msg = me->button() == Qt::LeftButton ? WM_LBUTTONDBLCLK
                  : me->button() == Qt::RightButton ? WM_RBUTTONDBLCLK
                                                    : 0;
            break;
        default:
            msg = WM_MOUSEMOVE;
            break;
        }
        if (!msg)
            return base(me);
        if (msg == WM_MOUSEMOVE) {
            SetCursorTarget(this);
            SendMessageW(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
            if (!Lookup(h))
                return true;
            TrackingMouseMove(h, p);
        }
        MSG m{h, msg, MouseKeyFlags(me->buttons(), me->modifiers()), PackPoint(p), 0,
              {me->globalPosition().toPoint().x(), me->globalPosition().toPoint().y()}};
        Dispatch(m, me, base);
        me->accept();  // mouse messages never travel on to the parent
        return true;
    }

    bool TranslateKey(HWND h, QKeyEvent* ke, const BaseFn& base)
    {
        bool alt = ke->modifiers() & Qt::AltModifier;
        bool press = ke->type() == QEvent::KeyPress;
        // F10 is a system key, as on the platform (Shift+F10 asks for a context menu).
        bool sys = alt || ke->key() == Qt::Key_F10;
        UINT msg = press ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
        UINT vk = VirtualKeyFromQt(ke->key());
        NoteKeyModifiers((ke->modifiers() & Qt::ShiftModifier) || ke->key() == Qt::Key_Backtab,
                         ke->modifiers() & Qt::ControlModifier, alt);
        Dispatch({h, msg, vk, 1, 0, {0, 0}}, ke, base);
        return true;
    }

    // Sends the (possibly rewritten) message with `e` as the event whose Qt base
    // handler is the default processing.
    void Dispatch(MSG m, QEvent* e, const BaseFn& base)
    {
        if (m.message != WM_CONTEXTMENU && m.message != WM_SETCURSOR && CallMsgFilterW(&m, MSGF_DIALOGBOX))
            return;
        QEvent* savedEvent = m_current;
        const BaseFn* savedBase = m_base;
        bool savedRan = m_baseRan;
        m_current = e;
        m_base = &base;
        m_baseRan = false;
        SendMessageW(m.hwnd, m.message, m.wParam, m.lParam);
        m_current = savedEvent;
        m_base = savedBase;
        m_baseRan = savedRan;
    }

    // The program only reads what is dropped, so a drop is always a copy, whatever the
    // source proposes (a Shift-drag proposes a move, and a source that honours a
    // finished move deletes the file): as the platform's shell drop does for a window
    // that takes WM_DROPFILES. A drag that offers no copy is refused. On Wayland the copy
    // is only the preferred action: Qt offers the compositor every action the source
    // offers, and a compositor that makes a move of a Shift held there gets its way.
    static bool TakesAsCopy(QDropEvent* de)
    {
        if (!(de->possibleActions() & Qt::CopyAction) || !de->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
            return false;
        de->setDropAction(Qt::CopyAction);
        de->accept();
        return true;
    }

    static void BroadcastSysColorChange(HWND h)
    {
        SendMessageW(h, WM_SYSCOLORCHANGE, 0, 0);
        for (HWND child : ChildWindows(h))
            BroadcastSysColorChange(child);
        InvalidateRect(h, nullptr, TRUE);
    }

private:
    int m_depth = 0;
    QEvent* m_current = nullptr;
    const BaseFn* m_base = nullptr;
    bool m_baseRan = false;
    bool m_baseResult = false;
};

}  // namespace quillet::user
