// Subclassing: procedures put in front of a window's own, called newest first. Which
// one DefSubclassProc hands on from is kept per thread, as a stack of the calls under
// way, so a message a subclass sends while it handles another starts at the front again.
#include <algorithm>
#include <vector>

#include "platform/user/control_state_p.h"
#include "platform/user/registry_p.h"
#include "platform/user/subclass_p.h"
#include "platform/user/window_class_p.h"

namespace quillet::user {

namespace {

struct Frame {
    HWND hwnd;
    size_t index;  // into the window's subclasses
};
thread_local std::vector<Frame> t_frames;

class FrameScope {
public:
    FrameScope(HWND hwnd, size_t index) { t_frames.push_back({hwnd, index}); }
    ~FrameScope() { t_frames.pop_back(); }
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;
};

// The subclass below `index` (all of them for index == size), else the class.
LRESULT CallFrom(HWND hwnd, size_t index, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* rec = Lookup(hwnd);
    if (!rec)
        return 0;
    index = std::min(index, rec->subclasses.size());
    if (index == 0)
        return CallClassProc(hwnd, msg, wParam, lParam);
    const Subclass sc = rec->subclasses[index - 1];
    FrameScope frame(hwnd, index - 1);
    return sc.proc(hwnd, msg, wParam, lParam, sc.id, sc.refData);
}

}  // namespace

LRESULT CallWindowChain(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* rec = Lookup(hwnd);
    return rec ? CallFrom(hwnd, rec->subclasses.size(), msg, wParam, lParam) : 0;
}

// A standard control's own messages go to its state, the rest to its class.
LRESULT CallClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* rec = Lookup(hwnd);
    if (!rec)
        return 0;
    if (rec->state && rec->state->Handles(msg))
        return rec->state->HandleMessage(msg, wParam, lParam);
    return rec->host->ClassProc(msg, wParam, lParam);
}

}  // namespace quillet::user

using namespace quillet::user;

BOOL SetWindowSubclass(HWND hWnd, SUBCLASSPROC pfnSubclass, UINT_PTR uIdSubclass, DWORD_PTR dwRefData)
{
    WindowRecord* rec = Lookup(hWnd);
    if (!rec || !pfnSubclass)
        return FALSE;
    auto same = [&](const Subclass& sc) { return sc.proc == pfnSubclass && sc.id == uIdSubclass; };
    if (auto it = std::find_if(rec->subclasses.begin(), rec->subclasses.end(), same); it != rec->subclasses.end()) {
        it->refData = dwRefData;
    } else {
        rec->subclasses.push_back({pfnSubclass, uIdSubclass, dwRefData});
    }
    SubclassesChanged(hWnd);
    return TRUE;
}

BOOL RemoveWindowSubclass(HWND hWnd, SUBCLASSPROC pfnSubclass, UINT_PTR uIdSubclass)
{
    WindowRecord* rec = Lookup(hWnd);
    if (!rec)
        return FALSE;
    auto same = [&](const Subclass& sc) { return sc.proc == pfnSubclass && sc.id == uIdSubclass; };
    auto it = std::find_if(rec->subclasses.begin(), rec->subclasses.end(), same);
    if (it == rec->subclasses.end())
        return FALSE;
    const size_t removed = static_cast<size_t>(it - rec->subclasses.begin());
    rec->subclasses.erase(it);
    // A call under way below the one removed hands on to the same procedure as before.
    for (Frame& frame : t_frames)
        if (frame.hwnd == hWnd && frame.index > removed)
            --frame.index;
    SubclassesChanged(hWnd);
    return TRUE;
}

LRESULT DefSubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    for (auto it = t_frames.rbegin(); it != t_frames.rend(); ++it)
        if (it->hwnd == hWnd)
            return CallFrom(hWnd, it->index, uMsg, wParam, lParam);
    // Not called from a subclass: the window's class.
    return CallClassProc(hWnd, uMsg, wParam, lParam);
}
