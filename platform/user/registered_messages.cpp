// Registered window messages: one id per name for the whole process.
#include <map>
#include <mutex>
#include <string>

#include "platform/user/window.h"

// Names get ids from 0xC000 up to 0xFFFF in order of first request; a null or empty name, or a new
// one past that range, gives 0.
UINT RegisterWindowMessageW(LPCWSTR lpString)
{
    if (!lpString || !*lpString)
        return 0;
    static std::mutex mutex;
    static std::map<std::u16string, UINT> ids;
    std::lock_guard lock(mutex);
    auto [it, added] = ids.emplace(lpString, 0);
    if (added) {
        // The size already counts the new name, so the first gets 0xC000.
        UINT next = 0xC000 + static_cast<UINT>(ids.size() - 1);
        if (next > 0xFFFF) {
            ids.erase(it);
            return 0;
        }
        it->second = next;
    }
    return it->second;
}
