// Private: the window registry and what the window classes share. Qt types allowed;
// never included above the layer.
#pragma once

#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtGui/QImage>
#include <QtGui/QRegion>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/types.h"
#include "platform/user/dialog_template.h"
#include "platform/user/paint.h"
#include "platform/user/window.h"

class QEvent;
class QObject;
class QTimer;
class QWidget;
class QEventLoop;

namespace quillet::user {

enum class WindowKind { Dialog, Button, Static, Edit, Progress };

// The state of a standard control that a message from another thread may read or
// change in place, on the sending thread, under the control's own lock: no thread
// switch, and the effect, result and order are those of a hand-off to the owning
// thread, which shows the new state at its next frame. Only for messages that no code
// of the program's own would see (each subclass of the window says which those are,
// asked when it is set: the registered message of platform/layer_messages.h).
class ControlState {
public:
    virtual ~ControlState() = default;
    // The messages the state carries out itself, from any thread.
    virtual std::span<const UINT> Carried() const = 0;
    // Carries one of them out under the lock; 0 once the window is destroyed.
    virtual LRESULT Carry(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
    // The window is destroyed: later messages change nothing and answer 0.
    virtual void Retire() = 0;
};

// What each window class implements: its widget and its default processing.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    virtual QWidget* Widget() = 0;
    // The window's handle, given once it is registered.
    virtual void Bind(HWND hwnd) = 0;
    // The class's default processing of a message (the control's built-in behaviour).
    virtual LRESULT ClassProc(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
    // Styles changed through SetWindowLong: bring the widget in line.
    virtual void StyleChanged(DWORD oldStyle, DWORD oldExStyle) { (void)oldStyle, (void)oldExStyle; }
    // The window was invalidated (Qt-drawn classes refresh their colours).
    virtual void Invalidated() {}
    // Whether the widget is inside one of its own event handlers (then it must not be
    // deleted at once).
    virtual bool Busy() const = 0;
    // The part of the control that other threads may message in place, if any.
    virtual std::shared_ptr<ControlState> State() { return nullptr; }
};

// A procedure put in front of the window's own (SetWindowSubclass).
struct Subclass {
    SUBCLASSPROC proc;
    UINT_PTR id;
    DWORD_PTR refData;
};

struct WindowRecord {
    HWND hwnd = nullptr;
    WindowKind kind = WindowKind::Dialog;
    QWidget* widget = nullptr;
    WindowHost* host = nullptr;
    std::thread::id ownerThread;
    QObject* dispatcher = nullptr;  // lives on the owning thread
    // Read from any thread under the registry's lock: the control's state, and which of
    // the messages it carries may be carried out on a sending thread.
    std::shared_ptr<ControlState> state;
    std::vector<UINT> carriedAnywhere;

    HWND parent = nullptr;  // child windows: the parent; top-level windows: null
    HWND owner = nullptr;   // top-level windows: the owner
    int id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::u16string text;  // window text of windows that keep none of their own
    HFONT font = nullptr;
    bool ownsFont = false;
    HICON iconBig = nullptr;
    HICON iconSmall = nullptr;

    // In the order they were set; the last sees a message first.
    std::vector<Subclass> subclasses;
    // A dialog's own procedure (DialogBoxParamW), seen before the dialog manager.
    DLGPROC dialogProc = nullptr;

    // Painting.
    QImage surface;
    QImage clientCopy;      // what GetDC reads: the surface with the children's over it
    QRect paintRect;        // valid while WM_PAINT runs from a paint event
    bool inPaint = false;
    bool erased = false;    // WM_ERASEBKGND of the current paint erased
    bool eraseRequested = false;
    bool noEraseRequested = false;
    QRegion pendingUpdate;

    // Timers and mouse tracking.
    std::map<UINT_PTR, QTimer*> timers;
    DWORD trackFlags = 0;
    QTimer* hoverTimer = nullptr;

    // Dialogs.
    int baseUnitX = 0, baseUnitY = 0;  // dialog base units (average char width, height)
    QEventLoop* modalLoop = nullptr;
    bool endDialog = false;
    INT_PTR modalResult = 0;
    bool movedDuringInit = false;
    bool initialising = false;
    HMENU systemMenu = nullptr;
    HWND initialFocus = nullptr;
};

// Registry. Register/Unregister and Find work from any thread; the record may only be
// read and written on its owning thread (Lookup checks both).
HWND RegisterWindow(std::unique_ptr<WindowRecord> record);
// The record of a live window owned by the calling thread, or nullptr.
WindowRecord* Lookup(HWND hwnd);
// The record of a live window whatever its thread: only a null check is safe off the
// owning thread (the window may be destroyed meanwhile).
WindowRecord* LookupAnyThread(HWND hwnd);
bool IsOwnerThread(HWND hwnd);
// The owning thread and its dispatcher of a live window (any thread).
bool OwnerOf(HWND hwnd, std::thread::id* thread, QObject** dispatcher);
// The same, and the control's state when it may carry `msg` out on a sending thread.
bool RouteOf(HWND hwnd, UINT msg, std::thread::id* thread, QObject** dispatcher,
             std::shared_ptr<ControlState>* carrier);
// The window of a widget (or of its nearest ancestor that is a window), or null.
HWND WindowFromWidget(const QWidget* widget);
// Child windows in creation (template) order.
std::vector<HWND> ChildWindows(HWND parent);
std::vector<HWND> OwnedWindows(HWND owner);
// The first child with the control id, and a window's id (any thread, under the lock).
HWND ChildById(HWND parent, int id);
bool IdOf(HWND hwnd, int* id);
HWND TopLevelOf(HWND hwnd);

// Message plumbing.
LRESULT CallWindowChain(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs fn on the window's owning thread (directly when that is this thread) and
// returns its result; 0 when the window is dead or dies meanwhile.
LRESULT CallOnOwner(HWND hwnd, const std::function<LRESULT()>& fn);
// Completes every pending cross-thread request for the window with 0 (on destruction,
// on its owning thread).
void ReleasePendingRequests(HWND hwnd);
// The dispatcher object of the calling thread (made on first use).
QObject* ThreadDispatcher();
// Posts an event to an object of another thread (or of this one), so that what the
// poster wrote before is seen by the receiver; the receiver calls TookPosted() first.
void PostAcross(QObject* receiver, QEvent* event);
void TookPosted();

// The subclasses changed: works out again which messages of the window's standard
// control may be carried out on a sending thread (those every subclass passes by).
void SubclassesChanged(HWND hwnd);

// Dialog windows.
// Creates a hidden dialog and its controls from the template; onCreated runs right
// after the dialog window exists (before any message reaches it). Sends WM_SETFONT, then WM_INITDIALOG (focus to the first tab
// stop when it returns nonzero). Null on failure.
HWND CreateDialogFromTemplate(const DialogTemplate& tmpl, HWND owner,
                              const std::function<void(HWND)>& onCreated, LPARAM initParam = 0);
// Positions and shows the dialog, disables the owner, runs the modal loop until
// EndDialog, re-enables the owner and returns the code (the window is not destroyed).
INT_PTR RunModalLoop(HWND hDlg);
// The innermost running modal dialog of the calling thread, or null.
HWND ActiveModalDialog();

// Creation of control windows (also used by tests that build windows directly).
HWND CreateControl(const std::u16string& className, const std::u16string& text, DWORD style, DWORD exStyle,
                   const QRect& pixels, HWND parent, int id);

// Painting helpers for the window classes.
// Runs the paint cycle for `rect` of the window: transparent start (child windows),
// WM_ERASEBKGND when erasing was asked, WM_PAINT; then draws the surface on `target`.
void PaintCycle(HWND hwnd, const QRect& rect, QWidget* target);
// The brush that the parent's colour request gives (WM_CTLCOLOR* with hdc, hwnd).
HBRUSH RequestColors(HWND hwnd, UINT ctlColorMsg, HDC hdc);

// Shows a control's new state at its thread's next display frame. A control whose
// state changes in quick bursts (a box that gets a line per hashed file, a bar that
// moves per block), from any thread, is brought up to date and painted once per frame,
// not once per change. Frames of all controls of a thread fall on the same ticks.
class NextFrame {
public:
    // `show` runs on the widget's thread at the frame.
    NextFrame(QWidget* widget, std::function<void()> show);
    ~NextFrame();
    // Any thread, while the widget lives.
    void Request();
    // The widget's event handler offers each event first; true when it was the frame's.
    bool Event(QEvent* e);

private:
    QWidget* m_widget;
    std::function<void()> m_show;
    QTimer* m_timer;
    std::atomic<bool> m_requested{false};
};

// Input helpers.
UINT KeyStateFlags();  // MK_* of the current buttons and modifiers
// The widget under the mouse while a mouse message is handled (SetCursor shows the
// cursor there).
void SetCursorTarget(QWidget* widget);
QWidget* CursorTarget();
// Mouse tracking: the window saw the pointer move / leave.
void TrackingMouseMove(HWND hwnd, const QPoint& clientPos);
void TrackingMouseLeave(HWND hwnd);
// The last global mouse position seen by any window (start of a layer move).
void NoteMouseGlobal(const QPoint& global);
QPoint LastMouseGlobal();
// Moves the top-level window with the mouse until the left button is released.
void BeginLayerMove(HWND hwnd);
// Opens the window's system menu at the global position; the choice arrives as
// WM_SYSCOMMAND.
void ShowSystemMenu(HWND hwnd, const QPoint& global);
// A drop on a widget of window hwnd: WM_DROPFILES to the nearest window (itself or an
// ancestor) with WS_EX_ACCEPTFILES. Returns whether one takes drops.
HWND DropTarget(HWND hwnd);
// Paths from a text/uri-list, %XX decoded straight to bytes.
std::vector<std::u16string> PathsFromUriList(const QByteArray& uriList);

// Keyboard modifiers of the key message being translated (Shift+Tab and the like).
void NoteKeyModifiers(bool shift, bool control, bool alt);
bool KeyShift();
bool KeyControl();
bool KeyAlt();

// Window classes (their widgets, made for a parent widget; style as created).
WindowHost* NewDialogHost();
WindowHost* NewButtonHost(QWidget* parent);
WindowHost* NewStaticHost(QWidget* parent);
WindowHost* NewEditHost(QWidget* parent, DWORD style);
WindowHost* NewProgressHost(QWidget* parent);
// Applies WS_VISIBLE and WS_DISABLED to the widget.
void ApplyCommonStyle(WindowRecord* rec);

// Fonts and dialog units.
void DialogBaseUnits(HFONT font, int* cx, int* cy);
// System cursors.
HCURSOR ClassCursor(HWND hwnd);

// Tear-down of a window's timers and tracking (destruction).
void StopWindowTimers(WindowRecord* rec);

}  // namespace quillet::user
