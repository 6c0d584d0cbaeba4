// Paths as the system's file calls take them, whatever their length. Windows refuses a
// path of MAX_PATH characters or more unless it comes in the long form, "\\?\" before
// the full path ("\\?\UNC\" before a share's server), which the system takes as it is.
// What the user sees stays the path as given; only the calls get the long form.
#pragma once

#include "platform/mfc/cstring.h"

// The full path name of `path` as the system makes it (GetFullPathNameW); empty when
// it cannot be made.
CString FullPathName(LPCWSTR path);

// `path` as it is when every file call takes it so, otherwise the long form of its full
// path. Full paths that are neither on a drive nor on a share (the device namespace
// "\\.\", a path in the long form already, a path of a system whose full paths start
// with '/') come back unchanged.
CString LongPathForm(LPCWSTR path);
