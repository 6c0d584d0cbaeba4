#include "platform/kernel/virtual_memory.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/kernel/handle.h"
#include "platform/kernel/handle_p.h"
#include "platform/kernel/kernel_test_hooks_p.h"

namespace {

// Sizes of the regions handed out: MEM_RELEASE names only the address.
std::mutex g_regionsLock;
std::unordered_map<void*, size_t> g_regions;

// The digester takes four 1 MiB buffers per file and gives them back at its end; for
// thousands of small files, mapping and unmapping them each time costs more than the
// hashing. A few released regions are kept per thread and handed out again as they
// are: finding and zeroing the pages that were written costs as much again (measured:
// a third of the time per 4 KiB file), and nothing in the program reads a buffer
// before a read has filled it. Fresh regions are zero-filled.
constexpr size_t kSpareRegions = 4;
constexpr size_t kLargestSpare = 4 << 20;

struct Region {
    void* address;
    size_t size;
};

class SpareRegions {
public:
    SpareRegions() { m_regions.reserve(kSpareRegions); }
    ~SpareRegions()
    {
        for (const Region& region : m_regions)
            munmap(region.address, region.size);
    }
    bool Keep(const Region& region)
    {
        if (region.size > kLargestSpare || m_regions.size() >= kSpareRegions)
            return false;
        m_regions.push_back(region);
        return true;
    }
    void* Take(size_t size)
    {
        for (size_t i = m_regions.size(); i-- > 0;) {
            if (m_regions[i].size == size) {
                void* address = m_regions[i].address;
                m_regions.erase(m_regions.begin() + static_cast<std::ptrdiff_t>(i));
                return address;
            }
        }
        return nullptr;
    }

private:
    std::vector<Region> m_regions;
};

thread_local SpareRegions t_spare;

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
    void* p = t_spare.Take(dwSize);
    if (p == nullptr) {
        // Anonymous pages are zero-filled and page-aligned, as committed memory must be.
        p = mmap(nullptr, dwSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            quillet::kernel::SetLastErrorFromErrno(errno);
            return nullptr;
        }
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
    bool kept = false;
    try {
        kept = t_spare.Keep({lpAddress, size});
    } catch (const std::bad_alloc&) {
    }
    if (!kept)
        munmap(lpAddress, size);
    return TRUE;
}
