#include "platform/kernel/virtual_memory.h"

#include <sys/mman.h>

#include <cerrno>
#include <mutex>
#include <unordered_map>

#include "platform/kernel/handle.h"
#include "platform/kernel/handle_p.h"
#include "platform/kernel/kernel_test_hooks_p.h"

namespace {

// Sizes of the regions handed out: MEM_RELEASE names only the address.
std::mutex g_regionsLock;
std::unordered_map<void*, size_t> g_regions;

}  // namespace

LPVOID VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect)
{
    if (lpAddress != nullptr || dwSize == 0 || (flAllocationType & MEM_COMMIT) == 0 || flProtect != PAGE_READWRITE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (quillet::kernel::hooks::TakeFault(quillet::kernel::testing::Fault::VirtualAlloc)) {
        quillet::kernel::SetLastErrorFromErrno(ENOMEM);
        return nullptr;
    }
    // Anonymous pages are zero-filled and page-aligned, as committed memory must be.
    void* p = mmap(nullptr, dwSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        quillet::kernel::SetLastErrorFromErrno(errno);
        return nullptr;
    }
    try {
        std::lock_guard<std::mutex> lock(g_regionsLock);
        g_regions.emplace(p, dwSize);
    } catch (...) {
        munmap(p, dwSize);
        quillet::kernel::SetLastErrorFromErrno(ENOMEM);
        return nullptr;
    }
    return p;
}

BOOL VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType)
{
    if (dwFreeType != MEM_RELEASE || dwSize != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    size_t size;
    {
        std::lock_guard<std::mutex> lock(g_regionsLock);
        auto it = g_regions.find(lpAddress);
        if (it == g_regions.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        size = it->second;
        g_regions.erase(it);
    }
    munmap(lpAddress, size);
    return TRUE;
}
