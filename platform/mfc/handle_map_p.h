// Private to the framework: which object stands for a handle. A window attached to an
// object (Attach, SubclassWindow) maps to it for as long as they are attached. A
// wrapper that FromHandle makes for a handle no object holds is temporary: it is kept
// for the thread that made it until the outermost message that thread is handling
// returns, and then deleted; the handle itself stays its owner's.
#pragma once

#include "platform/win32.h"

class CWnd;

namespace quillet::mfc {

CWnd* PermanentWindow(HWND hWnd);
// A null object removes the entry.
void SetPermanentWindow(HWND hWnd, CWnd* pWnd);

// The temporary wrapper of `handle` made by this thread for an object of `kind` (the
// GDI object type, or 0 for a window), or nullptr. A handle can be reused for an object
// of another kind once its own is gone; a wrapper of the old kind is then deleted here,
// so a wrapper never stands for an object of another class than its own.
void* FindTemporary(const void* handle, DWORD kind);
// Keeps `wrapper` for `handle`; `destroy` deletes it when the thread's temporaries go.
// FALSE, and nothing kept, when memory runs out (the caller then deletes the wrapper).
BOOL KeepTemporary(const void* handle, DWORD kind, void* wrapper, void (*destroy)(void*));

// Marks the time a window procedure of the framework runs on this thread; when the
// outermost one returns, the thread's temporaries are deleted.
class MessageScope {
public:
    MessageScope();
    ~MessageScope();
    MessageScope(const MessageScope&) = delete;
    MessageScope& operator=(const MessageScope&) = delete;
};

}  // namespace quillet::mfc
