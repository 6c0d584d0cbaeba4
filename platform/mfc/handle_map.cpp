/*
 * Keeps the objects that stand for handles in two kinds of map. Attached windows share one map
 * across threads, guarded by a mutex, while temporary wrappers sit in a thread-local map that
 * needs no lock. KeepTemporary fills that map and FindTemporary reads it. MessageScope counts
 * nested window procedures and empties it when the count returns to zero.
 */
#include "platform/mfc/handle_map_p.h"

#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

std::mutex g_permanentMutex;
std::unordered_map<HWND, CWnd*> g_permanent;

struct Temporary {
    DWORD kind;
    void* wrapper;
    void (*destroy)(void*);
};

class Temporaries {
public:
    ~Temporaries() { DeleteAll(); }

    std::unordered_map<const void*, Temporary> map;

    void DeleteAll()
    {
        // A destructor may make a wrapper of its own; those go in the next round.
        while (!map.empty()) {
            std::unordered_map<const void*, Temporary> doomed;
            // Swapped out first, so a destructor that adds a wrapper changes the fresh map and not
            // the one being walked.
            doomed.swap(map);
            for (auto& [handle, temp] : doomed)
                temp.destroy(temp.wrapper);
        }
    }
};

thread_local Temporaries t_temporaries;
thread_local int t_messageDepth = 0;

}  // namespace

namespace quillet::mfc {

CWnd* PermanentWindow(HWND hWnd)
{
    std::lock_guard<std::mutex> lock(g_permanentMutex);
    auto it = g_permanent.find(hWnd);
    return it == g_permanent.end() ? nullptr : it->second;
}

void SetPermanentWindow(HWND hWnd, CWnd* pWnd)
{
    std::lock_guard<std::mutex> lock(g_permanentMutex);
    if (pWnd)
        g_permanent[hWnd] = pWnd;
    else
        g_permanent.erase(hWnd);
}

void* FindTemporary(const void* handle, DWORD kind)
{
    auto it = t_temporaries.map.find(handle);
    if (it == t_temporaries.map.end())
        return nullptr;
    if (it->second.kind == kind)
        return it->second.wrapper;
    // Copied and erased before the destroy call, since a destructor that changes the map could
    // invalidate the iterator.
    Temporary stale = it->second;
    t_temporaries.map.erase(it);
    stale.destroy(stale.wrapper);
    return nullptr;
}

BOOL KeepTemporary(const void* handle, DWORD kind, void* wrapper, void (*destroy)(void*))
{
    try {
        // An entry already there is overwritten without its wrapper being destroyed, so look with
        // FindTemporary first.
        t_temporaries.map[handle] = Temporary{kind, wrapper, destroy};
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    return TRUE;
}

MessageScope::MessageScope() { ++t_messageDepth; }

MessageScope::~MessageScope()
{
    if (--t_messageDepth == 0)
        t_temporaries.DeleteAll();
}

}  // namespace quillet::mfc
