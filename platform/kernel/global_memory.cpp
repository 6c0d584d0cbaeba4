/*
 * Puts a small header with size and lock count in front of each malloc block and uses the header's
 * address as the handle. GlobalLock turns a handle into the data address behind it, so the two are
 * not interchangeable and GlobalFree needs the handle.
 */
#include "platform/kernel/global_memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/kernel/handle.h"

namespace {

// A block never moves here, but keeps a lock count so unlocking says what the
// platform says: whether the block is still locked.
struct GlobalBlock {
    SIZE_T size;
    int locks;
    alignas(std::max_align_t) unsigned char data[1];
};

GlobalBlock* Block(HGLOBAL h) { return static_cast<GlobalBlock*>(h); }

}  // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes)
{
    // Keeps the header plus dwBytes from wrapping around to a tiny allocation.
    if (dwBytes > SIZE_T(-1) / 2) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* raw = std::malloc(offsetof(GlobalBlock, data) + (dwBytes ? dwBytes : 1));
    if (!raw) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* block = new (raw) GlobalBlock;
    block->size = dwBytes;
    block->locks = 0;
    if (uFlags & GMEM_ZEROINIT)
        std::memset(block->data, 0, dwBytes);
    return block;
}

LPVOID GlobalLock(HGLOBAL hMem)
{
    if (!hMem)
        return nullptr;
    ++Block(hMem)->locks;
    return Block(hMem)->data;
}

BOOL GlobalUnlock(HGLOBAL hMem)
{
    // After two locks, the first unlock returns TRUE, the second FALSE, and further ones FALSE
    // without going below zero.
    if (!hMem || Block(hMem)->locks == 0)
        return FALSE;
    return --Block(hMem)->locks > 0;
}

SIZE_T GlobalSize(HGLOBAL hMem) { return hMem ? Block(hMem)->size : 0; }

HGLOBAL GlobalFree(HGLOBAL hMem)
{
    std::free(hMem);
    return nullptr;
}

HLOCAL LocalFree(HLOCAL hMem)
{
    std::free(hMem);
    return nullptr;
}
