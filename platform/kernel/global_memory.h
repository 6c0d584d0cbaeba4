// Global memory blocks: the heap blocks that drop records and image streams live in.
#pragma once

#include "platform/base/types.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);  // null when the memory is not there
LPVOID GlobalLock(HGLOBAL hMem);                   // null for a null or freed block
BOOL GlobalUnlock(HGLOBAL hMem);                   // TRUE while the block stays locked
SIZE_T GlobalSize(HGLOBAL hMem);
HGLOBAL GlobalFree(HGLOBAL hMem);                  // null on success, hMem on failure
HLOCAL LocalFree(HLOCAL hMem);                     // frees what the layer handed out as local memory
