#include "platform/kernel/process.h"

#include <cstdlib>

#include "platform/kernel/handle.h"
#include "platform/kernel/iocp_p.h"

void ExitProcess(UINT uExitCode)
{
    quillet::kernel::CancelEveryRead();
    // The standard end of a process whose other threads may still run: no static object
    // is destroyed under them, and every thread ends with the process. The program
    // writes nothing, so there is nothing to flush.
    std::quick_exit(static_cast<int>(uExitCode));
}

HMODULE GetModuleHandleW(LPCWSTR lpModuleName)
{
    if (lpModuleName) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Any nonzero value will do: every resource function takes the one module.
    return reinterpret_cast<HMODULE>(static_cast<ULONG_PTR>(0x400000));
}
