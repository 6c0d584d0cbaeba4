#include "platform/kernel/process.h"

#include <cstdlib>

#include "platform/kernel/iocp_p.h"

void ExitProcess(UINT uExitCode)
{
    quillet::kernel::CancelEveryRead();
    // The standard end of a process whose other threads may still run: no static object
    // is destroyed under them, and every thread ends with the process. The program
    // writes nothing, so there is nothing to flush.
    std::quick_exit(static_cast<int>(uExitCode));
}
