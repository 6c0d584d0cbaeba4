// The real program, with two lines more on standard output: one once the worker's reads
// are under way, and one from a static object when it is destroyed. Static objects are
// destroyed only by an ordinary end of the process; when the display goes mid-run that
// end would race the worker, so the second line must never come then.
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/kernel/kernel_test_hooks.h"
#include "tests/support/tsan_qt_suppressions.h"

namespace {

namespace hooks = quillet::kernel::testing;

struct Witness {
    Witness()
    {
        std::thread([] {
            while (hooks::ReadsIssued() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::puts("hashing");
            std::fflush(stdout);
        }).detach();
    }
    ~Witness()
    {
        std::puts("static objects destroyed");
        std::fflush(stdout);
    }
} g_witness;

}  // namespace
