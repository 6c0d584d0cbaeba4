// Private: the fault switches of kernel_test_hooks.h, as the layer consults them.
#pragma once

#include <vector>

#include "platform/kernel/kernel_test_hooks.h"

namespace quillet::kernel::hooks {

// Counts one call of the kind; true when this is the call that must fail.
bool TakeFault(testing::Fault fault);
// The current completion order (empty when completions are queued as they arrive).
std::vector<int> CompletionOrder();
void CountRead();

}  // namespace quillet::kernel::hooks
