// Drag-and-drop records. A drop arrives as an HDROP: a global memory block holding a
// DROPFILES header followed by the dropped names, each ending in a NUL, and an empty
// name ending the list. The names are UTF-16 when fWide is nonzero, bytes otherwise.
#pragma once

#include "platform/base/types.h"

// The platform's layout: 20 bytes, little-endian, the list at pFiles from the start.
struct DROPFILES {
    DWORD pFiles;
    POINT pt;
    BOOL fNC;
    BOOL fWide;
};
static_assert(sizeof(DROPFILES) == 20, "DROPFILES is 20 bytes");

// iFile 0xFFFFFFFF: the number of names. lpszFile null: the length of name iFile in
// characters, without its NUL. Otherwise copies at most cch - 1 characters of name iFile
// and a NUL into lpszFile and returns the number of characters copied. 0 for an index
// out of range or a record that is not one. Never reads outside the block (GlobalSize),
// however the record is made; a last name without its NUL at the block's end is not one.
UINT DragQueryFileW(HDROP hDrop, UINT iFile, LPWSTR lpszFile, UINT cch);

// Releases the drop record (its global memory block).
void DragFinish(HDROP hDrop);
