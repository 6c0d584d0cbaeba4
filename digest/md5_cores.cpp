#include "digest/md5_cores.h"

#include <atomic>

namespace {

constexpr int kNotChosen = -1;

// The core Md5Transform runs, once chosen.
std::atomic<int> g_core{kNotChosen};

}  // namespace

BOOL Md5CoreSupported(Md5Core core)
{
    switch (core) {
    case Md5Core::Scalar:
        return TRUE;
    case Md5Core::Avx512:
        return Md5Avx512Supported();
    }
    return FALSE;
}

Md5Core Md5CurrentCore()
{
    int core = g_core.load(std::memory_order_relaxed);
    if (core == kNotChosen) {
        // The one place the core is chosen: the vector core where it runs and is faster.
        const Md5Core fastest =
            Md5CoreSupported(Md5Core::Avx512) && Md5Avx512Faster() ? Md5Core::Avx512 : Md5Core::Scalar;
        // A core that Md5UseCore set meanwhile stays; either way `core` ends up the one set.
        if (g_core.compare_exchange_strong(core, static_cast<int>(fastest), std::memory_order_relaxed))
            core = static_cast<int>(fastest);
    }
    return static_cast<Md5Core>(core);
}

BOOL Md5UseCore(Md5Core core)
{
    if (!Md5CoreSupported(core))
        return FALSE;
    g_core.store(static_cast<int>(core), std::memory_order_relaxed);
    return TRUE;
}
