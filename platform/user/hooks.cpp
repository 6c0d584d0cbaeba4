// The thread's message filters (WH_MSGFILTER), newest first. The modal loop of a dialog
// calls them through CallMsgFilterW before a window sees an input message.
#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/kernel/thread.h"
#include "platform/user/window.h"

namespace {

struct Hook {
    HHOOK handle;
    HOOKPROC proc;
};
thread_local std::vector<Hook> t_hooks;  // oldest first
// The hook each call under way runs, so CallNextHookEx knows the next one.
thread_local std::vector<HHOOK> t_running;
std::atomic<ULONG_PTR> g_nextHook{0x20000};

// The hooks after `from` (all of them for null), newest first.
LRESULT CallAfter(HHOOK from, int nCode, WPARAM wParam, LPARAM lParam)
{
    auto it = t_hooks.rbegin();
    if (from) {
        it = std::find_if(t_hooks.rbegin(), t_hooks.rend(), [&](const Hook& h) { return h.handle == from; });
        if (it == t_hooks.rend())
            return 0;
        ++it;
    }
    if (it == t_hooks.rend())
        return 0;
    Hook hook = *it;
    t_running.push_back(hook.handle);
    LRESULT result = hook.proc(nCode, wParam, lParam);
    t_running.pop_back();
    return result;
}

}  // namespace

HHOOK SetWindowsHookExW(int idHook, HOOKPROC lpfn, HINSTANCE, DWORD dwThreadId)
{
    if (idHook != WH_MSGFILTER || !lpfn || dwThreadId != GetCurrentThreadId()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Hook handles are only compared, never looked into; each is new.
    auto handle = reinterpret_cast<HHOOK>(g_nextHook.fetch_add(4));
    t_hooks.push_back({handle, lpfn});
    return handle;
}

BOOL UnhookWindowsHookEx(HHOOK hhk)
{
    auto it = std::find_if(t_hooks.begin(), t_hooks.end(), [&](const Hook& h) { return h.handle == hhk; });
    if (it == t_hooks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    t_hooks.erase(it);
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK, int nCode, WPARAM wParam, LPARAM lParam)
{
    // The next after the one this thread is running, whatever handle the caller gives.
    return t_running.empty() ? 0 : CallAfter(t_running.back(), nCode, wParam, lParam);
}

BOOL CallMsgFilterW(LPMSG lpMsg, int nCode)
{
    if (!lpMsg)
        return FALSE;
    return CallAfter(nullptr, nCode, 0, reinterpret_cast<LPARAM>(lpMsg)) != 0 ? TRUE : FALSE;
}
