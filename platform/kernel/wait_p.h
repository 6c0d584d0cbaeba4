// Private: waiting on a condition with the platform's time-out convention.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/base/types.h"

namespace quillet::kernel {

// Waits until ready() holds or the milliseconds run out (INFINITE: for good). The
// deadline is taken once, so spurious wake-ups do not stretch the wait. Returns ready().
template <class Ready>
bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, DWORD milliseconds, Ready ready)
{
    if (milliseconds == INFINITE) {
        cv.wait(lock, ready);
        return true;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    return cv.wait_until(lock, deadline, ready);
}

}  // namespace quillet::kernel
