// The kernel's string functions the program uses, on UTF-16 strings.
#pragma once

#include "platform/base/types.h"

// Characters before the terminating NUL; 0 for a null pointer, as the platform's.
inline int lstrlenW(LPCWSTR lpString)
{
    int n = 0;
    if (lpString)
        while (lpString[n])
            ++n;
    return n;
}
