#include "digest/md5_cores.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include "platform/win32.h"

namespace {

constexpr int kNotChosen = -1;

// The core Md5Transform runs, once chosen.
std::atomic<int> g_core{kNotChosen};

// The trial's run: small enough to stay in the first-level cache and to cost well under
// a millisecond in all, long enough that the clock's resolution and the calls around it
// are small against it. The rounds alternate the cores, so that both see the same
// clock speed, and the best of each leaves out interruptions and warming up.
constexpr DWORD kTrialBytes = 8192;
constexpr int kTrialRounds = 8;

using Md5TransformFunction = const BYTE* (*)(Md5Context*, const BYTE*, DWORD);

// Nanoseconds that `transform` takes over `data`, which holds kTrialBytes. The
// system's performance counter, not the C++ clocks: on Windows those come with the
// threads library's clock functions, which would bring imports such as the one that
// sets the system time into a program that has no business with it.
LONGLONG TimeOf(Md5TransformFunction transform, Md5Context* ctx, const BYTE* data)
{
    LARGE_INTEGER frequency;
    LARGE_INTEGER start;
    LARGE_INTEGER end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    transform(ctx, data, kTrialBytes);
    QueryPerformanceCounter(&end);
    return (end.QuadPart - start.QuadPart) * 1000000000 / frequency.QuadPart;
}

Md5CoreTrial RunTrial()
{
    Md5CoreTrial trial{Md5Core::Scalar, 0, 0};
    if (!Md5CoreSupported(Md5Core::Avx512))
        return trial;
    // Any bytes do: neither core's time depends on them.
    BYTE data[kTrialBytes] = {};
    Md5Context scalar;
    Md5Context vector;
    Md5Init(&scalar);
    Md5Init(&vector);
    trial.scalarNanoseconds = std::numeric_limits<LONGLONG>::max();
    trial.avx512Nanoseconds = std::numeric_limits<LONGLONG>::max();
    for (int round = 0; round < kTrialRounds; ++round) {
        trial.scalarNanoseconds = std::min(trial.scalarNanoseconds, TimeOf(Md5TransformScalar, &scalar, data));
        trial.avx512Nanoseconds = std::min(trial.avx512Nanoseconds, TimeOf(Md5TransformAvx512, &vector, data));
    }
    trial.faster = trial.avx512Nanoseconds < trial.scalarNanoseconds ? Md5Core::Avx512 : Md5Core::Scalar;
    return trial;
}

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

const Md5CoreTrial& Md5CoreTrialResult()
{
    // The first caller runs the trial; a caller on another thread meanwhile waits for it.
    static const Md5CoreTrial trial = RunTrial();
    return trial;
}

Md5Core Md5CurrentCore()
{
    int core = g_core.load(std::memory_order_relaxed);
    if (core == kNotChosen) {
        // The one place the core is chosen: the faster one in the trial.
        const Md5Core faster = Md5CoreTrialResult().faster;
        // A core that Md5UseCore set meanwhile stays; either way `core` ends up the one set.
        if (g_core.compare_exchange_strong(core, static_cast<int>(faster), std::memory_order_relaxed))
            core = static_cast<int>(faster);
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
