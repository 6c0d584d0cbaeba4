// Private: starting a kernel thread (the framework's AfxBeginThread stands on it).
#pragma once

#include <functional>

#include "platform/base/types.h"

namespace quillet::kernel {

// Starts a thread that runs `body` and ends with its result as exit code. A suspended
// thread does not call `body` until ResumeThread; if its handle is closed before that,
// it ends without ever calling it. stackSize 0 means the default. On success returns
// the thread's handle and stores its id in *threadId; on failure null, last error set.
HANDLE StartThread(std::function<DWORD()> body, bool suspended, SIZE_T stackSize, DWORD* threadId);

}  // namespace quillet::kernel
