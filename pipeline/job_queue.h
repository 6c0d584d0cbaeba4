// The road of a command-line path into the job queue: a drop of one file sent to the
// main window, so that it is queued exactly like a dropped one.
#pragma once

#include "platform/win32.h"

// The window's drop handler has queued the path and released the record before this
// returns. FALSE when the record could not be made or hWnd is no window; the record
// is then released here, since no handler will.
BOOL SendPathAsDrop(LPCTSTR path, HWND hWnd);
