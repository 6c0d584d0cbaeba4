// Private: the window registry. Handles are never-reused ids mapped to the records of
// live windows under one lock, so any thread can check a handle and find the thread
// that owns its window; the record itself is read and written on that thread only.
// Qt types allowed; never included above the layer.
#pragma once

#include <QtCore/QRect>
#include <QtGui/QImage>
#include <QtGui/QRegion>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/types.h"
#include "platform/user/window.h"

class QEventLoop;
class QObject;
class QTimer;
class QWidget;

namespace quillet::user {

class ControlState;
class WindowHost;

enum class WindowKind { Dialog, Button, Static, Edit, Progress };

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
    // Read from any thread under the registry's lock: the control's state, and those of
    // the messages it handles that run on the thread that sends them.
    std::shared_ptr<ControlState> state;
    std::vector<UINT> sendingThreadMessages;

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
    DLGPROC dialogProc = nullptr;  // the dialog's own procedure, seen before the dialog manager
    int baseUnitX = 0, baseUnitY = 0;  // dialog base units (average char width, height)
    QEventLoop* modalLoop = nullptr;
    bool endDialog = false;
    INT_PTR modalResult = 0;
    HMENU systemMenu = nullptr;
    HWND initialFocus = nullptr;
};

// Registering and the lookups work from any thread; the record may only be read and
// written on its owning thread (Lookup checks both).
HWND RegisterWindow(std::unique_ptr<WindowRecord> record);
// The record of a live window owned by the calling thread, or nullptr.
WindowRecord* Lookup(HWND hwnd);
// Where a live window's messages run (any thread): its owning thread, whose dispatcher
// takes what other threads send or post to it.
struct Owner {
    std::thread::id thread;
    QObject* dispatcher = nullptr;
};
bool OwnerOf(HWND hwnd, Owner* owner);
// The same for one message, and the control's state when that message runs on the
// sending thread (null: it runs on the owning thread).
bool RouteOf(HWND hwnd, UINT msg, Owner* owner, std::shared_ptr<ControlState>* stateForSender);
// The window of a widget (or of its nearest ancestor that is a window), or null.
HWND WindowFromWidget(const QWidget* widget);
// Child windows in creation (template) order.
std::vector<HWND> ChildWindows(HWND parent);
// The first child with the control id, and a window's id (any thread, under the lock).
HWND ChildById(HWND parent, int id);
bool IdOf(HWND hwnd, int* id);
HWND TopLevelOf(HWND hwnd);
// The subclasses changed: works out again which messages of the window's standard
// control run on the thread that sends them (those every subclass passes by).
void SubclassesChanged(HWND hwnd);

}  // namespace quillet::user
