#include "platform/kernel/path.h"


LPCWSTR PathFindFileNameW(LPCWSTR pszPath)
{
    if (!pszPath)
        return nullptr;
    LPCWSTR name = pszPath;
    for (LPCWSTR p = pszPath; *p; ++p) {
        // A separator starts the name only when a name follows it, so trailing and
        // doubled separators stay with the part before them.
        if (*p == kPathSeparator && p[1] != 0 && p[1] != kPathSeparator)
            name = p + 1;
    }
    return name;
}

LPWSTR PathFindFileNameW(LPWSTR pszPath) { return const_cast<LPWSTR>(PathFindFileNameW(static_cast<LPCWSTR>(pszPath))); }
