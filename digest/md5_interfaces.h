// What the file digester reports through: a progress sink and a result sink. It knows
// nothing of windows; the window side implements both.
#pragma once

#include "platform/win32.h"

class CMd5Progress {
public:
    virtual ~CMd5Progress() = default;
    // Back to zero; no result.
    virtual void Reset() = 0;
    // Share of the current file digested so far, in thousandths (0 to 1000).
    virtual void SetProgress(int permille) = 0;
};

class CMd5Interface {
public:
    virtual ~CMd5Interface() = default;
    // `path` exactly as it was given to the digester; `md5Text` the 32 upper-case digits.
    virtual void OnResult(LPCWSTR path, LPCWSTR md5Text) = 0;
};
