// The end of the process. As the platform's, it takes every thread with it, also one
// still inside a read that does not come back (a share that stopped answering), and
// destroys nothing those threads may still be using.
#pragma once

#include "platform/base/types.h"

// Asks the kernel to cancel every read still in flight, waiting for none of them, then
// ends the process with uExitCode. Never returns.
[[noreturn]] void ExitProcess(UINT uExitCode);

// The program's own module: the only one there is, so only a null name finds it.
HMODULE GetModuleHandleW(LPCWSTR lpModuleName);

// The program's entry point, which the platform calls once it has started: the module,
// no previous instance, the command line and how the first window is to be shown.
extern "C" int wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nShowCmd);
