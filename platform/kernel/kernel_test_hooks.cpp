/*
 * Keeps one countdown per fault kind, which a test arms and calls to TakeFault use up, along with
 * the wanted completion order and a count of reads. The countdowns and the read count are atomics.
 * The order is a vector under a mutex and is handed out as a copy, so a later change does not
 * touch what a caller already holds.
 */
#include "platform/kernel/kernel_test_hooks.h"

#include <array>
#include <atomic>
#include <mutex>

#include "platform/kernel/kernel_test_hooks_p.h"

namespace quillet::kernel::hooks {
namespace {

constexpr size_t kFaultKinds = digester_faults::kFaultKinds;
// Calls of each kind still to go before the injected one; 0 when none is armed.
std::array<std::atomic<int>, kFaultKinds> g_countdown{};
std::atomic<bool> g_anyArmed{false};
std::mutex g_orderLock;
std::vector<int> g_order;
std::atomic<long> g_readsIssued{0};

}  // namespace

bool TakeFault(testing::Fault fault)
{
    if (!g_anyArmed.load(std::memory_order_relaxed))
        return false;
    std::atomic<int>& left = g_countdown[static_cast<size_t>(fault)];
    int now = left.load();
    while (now > 0) {
        // A failed exchange reloads now, so two threads never use up the same count. Armed with 3,
        // successive calls see 3, 2 and 1, and the third returns true.
        if (left.compare_exchange_weak(now, now - 1))
            return now == 1;
    }
    return false;
}

std::vector<int> CompletionOrder()
{
    std::lock_guard<std::mutex> lock(g_orderLock);
    return g_order;
}

void CountRead() { g_readsIssued.fetch_add(1); }

}  // namespace quillet::kernel::hooks

namespace quillet::kernel::testing {

void InjectFault(Fault fault, int nth)
{
    hooks::g_countdown[static_cast<size_t>(fault)].store(nth < 0 ? 0 : nth);
    if (nth > 0)
        hooks::g_anyArmed.store(true);
}

void ClearFaults()
{
    for (auto& left : hooks::g_countdown)
        left.store(0);
    hooks::g_anyArmed.store(false);
}

void SetCompletionOrder(std::vector<int> order)
{
    std::lock_guard<std::mutex> lock(hooks::g_orderLock);
    hooks::g_order = std::move(order);
}

long ReadsIssued() { return hooks::g_readsIssued.load(); }

}  // namespace quillet::kernel::testing
