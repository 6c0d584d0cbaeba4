// The shell's "open" of a document or link.
#pragma once

#include "platform/base/types.h"

// SW_SHOWNORMAL and the other show commands are in platform/user/window.h.

// lpOperation "open" (any case) or null, the default verb, hands lpFile to the desktop's
// opener (xdg-open from PATH) as one argument, exactly as given, without a shell between,
// and returns at once; nothing waits for the opener. Returns a value above 32 when the
// opener was started; 2 when it (or lpFile) is missing, 31 for another verb, other small
// values for other failures (last error set). lpParameters, lpDirectory and nShowCmd are
// not used: the program opens only links, which take neither.
HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters, LPCWSTR lpDirectory,
                        INT nShowCmd);
