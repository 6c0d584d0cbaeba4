#include "platform/kernel/path.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/base/encoding.h"
#include "platform/kernel/handle_p.h"

BOOL PathIsDirectoryW(LPCWSTR pszPath)
{
    if (!pszPath || !*pszPath)
        return FALSE;
    std::string native = NativeFromUtf16(pszPath);
    struct stat st;
    if (::stat(native.c_str(), &st) != 0) {
        quillet::kernel::SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return S_ISDIR(st.st_mode) ? TRUE : FALSE;
}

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
