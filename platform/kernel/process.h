// The end of the process. As the platform's, it takes every thread with it, also one
// still inside a read that does not come back (a share that stopped answering), and
// destroys nothing those threads may still be using.
#pragma once

#include "platform/base/types.h"

// Asks the kernel to cancel every read still in flight, waiting for none of them, then
// ends the process with uExitCode. Never returns.
[[noreturn]] void ExitProcess(UINT uExitCode);
