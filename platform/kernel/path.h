// Path functions of the shell's light-weight utility library, on '/'-separated paths.
#pragma once

#include "platform/base/types.h"

// The folder separator of paths on this platform, with which the program joins a
// folder and a name pattern.
constexpr WCHAR kPathSeparator = u'/';

// The file-name part of the path: the text after its last '/'. A path without one is
// its own name. As the platform does, a trailing separator does not count as the last
// one: "a/b/" gives "b/". The result points into the given string; null gives null.
LPCWSTR PathFindFileNameW(LPCWSTR pszPath);
LPWSTR PathFindFileNameW(LPWSTR pszPath);
