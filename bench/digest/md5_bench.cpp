// Md5Update over 1 MiB buffers beside OpenSSL's MD5() in the same run: with the core
// Md5Transform chooses by itself, and with each core forced. The last lines are the
// throughput ratios against OpenSSL; a clock probe taken in the same run turns the
// throughputs into cycles per byte. Before them: the core the trial at the first use
// chose, what it timed, and how long the first use took for it.
#include <benchmark/benchmark.h>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <algorithm>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "digest/md5.h"
#include "digest/md5_cores.h"

namespace {

constexpr size_t kBufferSize = 0x100000;

std::vector<BYTE>& Buffer()
{
    static std::vector<BYTE> buffer = [] {
        std::vector<BYTE> b(kBufferSize);
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<BYTE>(i * 2654435761u >> 24);
        return b;
    }();
    return buffer;
}

// The core Md5Transform chose for itself at its first use, before any benchmark forces
// one, and how long that first call took.
struct FirstUse {
    Md5Core chosen;
    double seconds;
};
const FirstUse g_first = [] {
    const auto start = std::chrono::steady_clock::now();
    const Md5Core chosen = Md5CurrentCore();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return FirstUse{chosen, took.count()};
}();
const Md5Core g_chosen = g_first.chosen;

const char* CoreName(Md5Core core) { return core == Md5Core::Avx512 ? "avx512" : "scalar"; }

void BM_Md5Update(benchmark::State& state, Md5Core core)
{
    if (!Md5UseCore(core)) {
        state.SkipWithError("this processor lacks the core");
        return;
    }
    const auto& buffer = Buffer();
    Md5Context ctx;
    Md5Init(&ctx);
    for (auto _ : state) {
        Md5Update(&ctx, buffer.data(), static_cast<DWORD>(buffer.size()));
        benchmark::DoNotOptimize(ctx.stateA);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buffer.size()));
}

void BM_OpenSslMd5(benchmark::State& state)
{
    const auto& buffer = Buffer();
    BYTE digest[MD5_DIGEST_LENGTH];
    for (auto _ : state) {
        MD5(buffer.data(), buffer.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buffer.size()));
}

BENCHMARK_CAPTURE(BM_Md5Update, chosen, g_chosen)->MinTime(0.5)->Repetitions(5);
BENCHMARK_CAPTURE(BM_Md5Update, scalar, Md5Core::Scalar)->MinTime(0.5)->Repetitions(5);
BENCHMARK_CAPTURE(BM_Md5Update, avx512, Md5Core::Avx512)->MinTime(0.5)->Repetitions(5);
BENCHMARK(BM_OpenSslMd5)->MinTime(0.5)->Repetitions(5);

// This thread's processor time: a probe timed by the wall clock reads low when other
// processes share the core, while the benchmarks report processor time.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Core clock in Hz, from a chain of dependent one-cycle adds.
double ProbeClockHz()
{
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        constexpr long kIterations = 50'000'000;
        unsigned long x = 0;
        unsigned long step = static_cast<unsigned long>(round) + 1;
        const double start = ThreadSeconds();
        for (long i = 0; i < kIterations; ++i) {
#if defined(__x86_64__)
            // Register operands: some cores fold chains of immediate adds.
            asm volatile(
                "add %1, %0\n\tadd %1, %0\n\tadd %1, %0\n\tadd %1, %0\n\t"
                "add %1, %0\n\tadd %1, %0\n\tadd %1, %0\n\tadd %1, %0\n\t"
                "add %1, %0\n\tadd %1, %0\n\tadd %1, %0\n\tadd %1, %0\n\t"
                "add %1, %0\n\tadd %1, %0\n\tadd %1, %0\n\tadd %1, %0"
                : "+r"(x)
                : "r"(step));
#else
            asm volatile("" : "+r"(x));
            x += 16 * step;
#endif
        }
        const double seconds = ThreadSeconds() - start;
        best = std::max(best, static_cast<double>(kIterations) * 16 / seconds);
        benchmark::DoNotOptimize(x);
    }
    return best;
}

// Keeps the best throughput of each benchmark over its repetitions.
class BestReporter : public benchmark::ConsoleReporter {
public:
    // No colours: the summary lines after the table are read by scripts.
    BestReporter() : ConsoleReporter(OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end())
                continue;
            double& best = m_best[run.run_name.function_name];
            best = std::max(best, static_cast<double>(it->second));
        }
    }
    double Best(const std::string& name) const
    {
        auto it = m_best.find(name);
        return it == m_best.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> m_best;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const Md5CoreTrial& trial = Md5CoreTrialResult();
    if (trial.avx512Nanoseconds > 0) {
        std::printf("chosen %s core: trial scalar %.1f us, avx512 %.1f us (best of each); first use %.3f ms\n",
                    CoreName(g_chosen), trial.scalarNanoseconds / 1e3, trial.avx512Nanoseconds / 1e3,
                    g_first.seconds * 1e3);
    } else {
        std::printf("chosen %s core: no vector core here, nothing timed; first use %.3f ms\n", CoreName(g_chosen),
                    g_first.seconds * 1e3);
    }

    const double chosen = reporter.Best("BM_Md5Update/chosen");
    const double scalar = reporter.Best("BM_Md5Update/scalar");
    const double avx512 = reporter.Best("BM_Md5Update/avx512");
    const double openssl = reporter.Best("BM_OpenSslMd5");
    if (chosen <= 0 || openssl <= 0)
        return 0;
    const double hz = ProbeClockHz();
    std::printf("clock %.2f GHz\n", hz / 1e9);
    std::printf("Md5Update %.1f MB/s, %.2f cycles/byte (%s core, as chosen)\n", chosen / 1e6, hz / chosen, CoreName(g_chosen));
    std::printf("Md5Update[scalar] %.1f MB/s, %.2f cycles/byte\n", scalar / 1e6, hz / scalar);
    if (avx512 > 0)
        std::printf("Md5Update[avx512] %.1f MB/s, %.2f cycles/byte\n", avx512 / 1e6, hz / avx512);
    std::printf("OpenSSL MD5 %.1f MB/s, %.2f cycles/byte\n", openssl / 1e6, hz / openssl);
    std::printf("ratio ours/OpenSSL %.3f (%s)\n", chosen / openssl, CoreName(g_chosen));
    std::printf("ratio scalar/OpenSSL %.3f\n", scalar / openssl);
    if (avx512 > 0)
        std::printf("ratio avx512/scalar %.3f\n", avx512 / scalar);
    return 0;
}
