// The window registry: handles are never-reused ids mapped to records under one
// mutex, so IsWindow and the message functions can check a handle from any thread.
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "platform/gdi/gdi.h"
#include "platform/layer_messages.h"
#include "platform/user/control_state_p.h"
#include "platform/user/message_p.h"
#include "platform/user/registry_p.h"
#include "platform/user/subclass_p.h"
#include "platform/user/timer_p.h"
#include "platform/user/window_class_p.h"

namespace quillet::user {

namespace {

std::mutex g_mutex;
std::unordered_map<ULONG_PTR, std::unique_ptr<WindowRecord>> g_windows;
std::vector<HWND> g_order;  // creation order, for children in template order
ULONG_PTR g_nextId = 0x10010;  // even, never zero, never reused

ULONG_PTR Key(HWND h) { return reinterpret_cast<ULONG_PTR>(h); }

// The record of a live window, with g_mutex held.
WindowRecord* FindLocked(HWND hwnd)
{
    auto it = g_windows.find(Key(hwnd));
    return it == g_windows.end() ? nullptr : it->second.get();
}

// The one place that decides which messages run on the thread that sends them: those
// the control's state handles, unless a subclass of the window (a window procedure or
// message-map entry of the program's own) would see one, which must run on the owning
// thread. Each subclass is asked, through the registered message of
// platform/layer_messages.h, on the owning thread while its object is whole: a sender
// reads only the answer.
std::vector<UINT> MessagesForSendingThread(HWND hwnd, const ControlState* state, const std::vector<Subclass>& subclasses)
{
    static const UINT passesBy = RegisterWindowMessageW(QUILLET_PASSES_BY_MESSAGE_NAME);
    std::vector<UINT> messages;
    if (state)
        for (UINT msg : state->HandledMessages()) {
            bool passed = std::ranges::all_of(subclasses, [&](const Subclass& sc) {
                return sc.proc(hwnd, passesBy, msg, 0, sc.id, sc.refData) == 1;
            });
            if (passed)
                messages.push_back(msg);
        }
    return messages;
}

}  // namespace

HWND RegisterWindow(std::unique_ptr<WindowRecord> record)
{
    record->dispatcher = ThreadDispatcher();
    std::lock_guard lock(g_mutex);
    g_nextId += 4;
    HWND h = reinterpret_cast<HWND>(g_nextId);
    record->hwnd = h;
    record->ownerThread = std::this_thread::get_id();
    record->sendingThreadMessages = MessagesForSendingThread(h, record->state.get(), record->subclasses);
    g_order.push_back(h);
    g_windows.emplace(g_nextId, std::move(record));
    return h;
}

// The record of a live window whatever its thread: only a null check is safe off the
// owning thread (the window may be destroyed meanwhile).
static WindowRecord* LookupAnyThread(HWND hwnd)
{
    std::lock_guard lock(g_mutex);
    return FindLocked(hwnd);
}

WindowRecord* Lookup(HWND hwnd)
{
    std::lock_guard lock(g_mutex);
    WindowRecord* rec = FindLocked(hwnd);
    return rec && rec->ownerThread == std::this_thread::get_id() ? rec : nullptr;
}

bool OwnerOf(HWND hwnd, Owner* owner)
{
    std::lock_guard lock(g_mutex);
    const WindowRecord* rec = FindLocked(hwnd);
    if (!rec)
        return false;
    *owner = {rec->ownerThread, rec->dispatcher};
    return true;
}

bool RouteOf(HWND hwnd, UINT msg, Owner* owner, std::shared_ptr<ControlState>* stateForSender)
{
    std::lock_guard lock(g_mutex);
    const WindowRecord* rec = FindLocked(hwnd);
    if (!rec)
        return false;
    *owner = {rec->ownerThread, rec->dispatcher};
    if (std::ranges::find(rec->sendingThreadMessages, msg) != rec->sendingThreadMessages.end())
        *stateForSender = rec->state;
    return true;
}

HWND WindowFromWidget(const QWidget* widget)
{
    std::lock_guard lock(g_mutex);
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* host = dynamic_cast<const WindowHost*>(w); host && FindLocked(host->Handle()))
            return host->Handle();
    return nullptr;
}

std::vector<HWND> ChildWindows(HWND parent)
{
    std::lock_guard lock(g_mutex);
    std::vector<HWND> out;
    for (HWND h : g_order) {
        auto it = g_windows.find(Key(h));
        if (it != g_windows.end() && it->second->parent == parent && parent)
            out.push_back(h);
    }
    return out;
}

HWND ChildById(HWND parent, int id)
{
    std::lock_guard lock(g_mutex);
    for (HWND h : g_order) {
        auto it = g_windows.find(Key(h));
        if (it != g_windows.end() && parent && it->second->parent == parent && it->second->id == id)
            return h;
    }
    return nullptr;
}

bool IdOf(HWND hwnd, int* id)
{
    std::lock_guard lock(g_mutex);
    const WindowRecord* rec = FindLocked(hwnd);
    if (!rec)
        return false;
    *id = rec->id;
    return true;
}

static std::vector<HWND> OwnedWindows(HWND owner)
{
    std::lock_guard lock(g_mutex);
    std::vector<HWND> out;
    for (HWND h : g_order) {
        auto it = g_windows.find(Key(h));
        if (it != g_windows.end() && it->second->owner == owner && owner)
            out.push_back(h);
    }
    return out;
}

HWND TopLevelOf(HWND hwnd)
{
    WindowRecord* rec = Lookup(hwnd);
    while (rec && rec->parent) {
        WindowRecord* up = Lookup(rec->parent);
        if (!up)
            break;
        rec = up;
    }
    return rec ? rec->hwnd : nullptr;
}

void SubclassesChanged(HWND hwnd)
{
    WindowRecord* rec = Lookup(hwnd);
    if (!rec)
        return;
    const std::vector<Subclass> subclasses = rec->subclasses;
    std::vector<UINT> messages = MessagesForSendingThread(hwnd, rec->state.get(), subclasses);
    rec = Lookup(hwnd);
    if (!rec)
        return;
    std::lock_guard lock(g_mutex);
    rec->sendingThreadMessages = std::move(messages);
}

namespace {

bool AnyBusy(QWidget* w)
{
    if (auto* host = dynamic_cast<WindowHost*>(w); host && host->Busy())
        return true;
    for (QObject* child : w->children())
        if (auto* cw = qobject_cast<QWidget*>(child); cw && AnyBusy(cw))
            return true;
    return false;
}

// Children first, then the window: its timers, its framework object, its pending
// senders, its record. Widgets are left to the caller.
void Retire(HWND hwnd)
{
    for (HWND child : ChildWindows(hwnd))
        Retire(child);
    WindowRecord* rec = Lookup(hwnd);
    if (!rec)
        return;
    CallWindowChain(hwnd, WM_NCDESTROY, 0, 0);
    rec = Lookup(hwnd);
    if (!rec)
        return;
    StopWindowTimers(rec);
    // WM_NCDESTROY was the subclasses' last message.
    rec->subclasses.clear();
    if (rec->systemMenu)
        ::DestroyMenu(rec->systemMenu);
    if (rec->ownsFont && rec->font)
        ::DeleteObject(rec->font);
    std::unique_ptr<WindowRecord> dead;
    {
        std::lock_guard lock(g_mutex);
        auto it = g_windows.find(Key(hwnd));
        if (it != g_windows.end()) {
            dead = std::move(it->second);
            g_windows.erase(it);
        }
        std::erase(g_order, hwnd);
    }
    // Every window's widget goes through here before it is deleted: the state is retired
    // while the frame it asks for still exists, and its waiting senders go with the
    // window's other senders.
    if (dead && dead->state)
        dead->state->Retire();
    ReleasePendingSends(hwnd);
}

void SendDestroy(HWND hwnd)
{
    CallWindowChain(hwnd, WM_DESTROY, 0, 0);
    for (HWND child : ChildWindows(hwnd))
        SendDestroy(child);
}

}  // namespace

}  // namespace quillet::user

using namespace quillet::user;

BOOL IsWindow(HWND hWnd) { return LookupAnyThread(hWnd) != nullptr; }

BOOL DestroyWindow(HWND hWnd)
{
    WindowRecord* rec = Lookup(hWnd);
    if (!rec)
        return FALSE;
    // Owned windows go first, as their owner's end ends them.
    for (HWND owned : OwnedWindows(hWnd))
        DestroyWindow(owned);
    rec = Lookup(hWnd);
    if (!rec)
        return FALSE;
    QWidget* widget = rec->widget;
    widget->hide();
    SendDestroy(hWnd);
    Retire(hWnd);
    // A widget inside one of its own handlers is deleted when control returns to the
    // event loop; otherwise at once.
    if (AnyBusy(widget))
        widget->deleteLater();
    else
        delete widget;
    return TRUE;
}
