#include "platform/mfc/handle_map_p.h"

#include <map>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

namespace {

std::mutex g_permanentMutex;
std::unordered_map<HWND, CWnd*> g_permanent;

struct Temporary {
    void* wrapper;
    void (*destroy)(void*);
};
using TemporaryKey = std::pair<const void*, quillet::mfc::HandleKind>;

class Temporaries {
public:
    ~Temporaries() { DeleteAll(); }

    std::map<TemporaryKey, Temporary> map;

    void DeleteAll()
    {
        // A destructor may make a wrapper of its own; those go in the next round.
        while (!map.empty()) {
            std::map<TemporaryKey, Temporary> doomed;
            doomed.swap(map);
            for (auto& [key, temp] : doomed)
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

void* FindTemporary(const void* handle, HandleKind kind)
{
    auto it = t_temporaries.map.find({handle, kind});
    return it == t_temporaries.map.end() ? nullptr : it->second.wrapper;
}

BOOL KeepTemporary(const void* handle, HandleKind kind, void* wrapper, void (*destroy)(void*))
{
    try {
        t_temporaries.map[{handle, kind}] = Temporary{wrapper, destroy};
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
