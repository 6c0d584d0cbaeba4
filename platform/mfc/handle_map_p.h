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

// What a temporary wrapper stands for, one kind per wrapper class. Windows, menus,
// device contexts and GDI objects take their handles from tables of their own, so one
// value can name a live window and a live brush at once; and a GDI handle freed and
// made again can come back as an object of another type. A wrapper is found by its
// handle and kind together, so neither ever finds or deletes another's wrapper.
enum class HandleKind { Window, Menu, DC, Bitmap, Brush, Font, Pen };

// The temporary wrapper of `handle` as a `kind` that this thread keeps, or nullptr.
void* FindTemporary(const void* handle, HandleKind kind);
// Keeps `wrapper` for `handle` as a `kind`; `destroy` deletes it when the thread's
// temporaries go. FALSE, and nothing kept, when memory runs out.
BOOL KeepTemporary(const void* handle, HandleKind kind, void* wrapper, void (*destroy)(void*));

// The one way to make a temporary wrapper: the one this thread keeps for `handle` as a
// `kind`, else a new one from `make` (a Wrapper that holds the handle, or nullptr when
// memory runs out), kept from now on. Before a wrapper is deleted, its Detach() gives
// the handle back, so deleting it never destroys what it stood for. nullptr for a null
// handle.
template <class Wrapper, class Make>
Wrapper* TemporaryWrapper(const void* handle, HandleKind kind, Make make)
{
    if (!handle)
        return nullptr;
    if (void* known = FindTemporary(handle, kind))
        return static_cast<Wrapper*>(known);
    Wrapper* wrapper = make();
    if (!wrapper)
        return nullptr;
    auto destroy = [](void* p) {
        auto* w = static_cast<Wrapper*>(p);
        w->Detach();
        delete w;
    };
    if (!KeepTemporary(handle, kind, wrapper, destroy)) {
        destroy(wrapper);
        return nullptr;
    }
    return wrapper;
}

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
