// Committed, page-aligned memory: the digester's read buffers. A fresh region is
// zero-filled; one given back earlier on the same thread may be handed out again as
// it was left (the program always fills a buffer before it reads it).
#pragma once

#include "platform/base/types.h"

constexpr DWORD MEM_COMMIT = 0x00001000u;
constexpr DWORD MEM_RESERVE = 0x00002000u;
constexpr DWORD MEM_RELEASE = 0x00008000u;
constexpr DWORD PAGE_READWRITE = 0x04u;

// Only fresh committed read-write regions (lpAddress null); null when that fails.
LPVOID VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect);
// Only MEM_RELEASE of a whole region (dwSize 0), as the platform requires.
BOOL VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType);
