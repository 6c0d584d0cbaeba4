// The real program, with one difference: its first read never comes back, as on a share
// that stopped answering. Once that read is under way the window gets the Cancel
// command that Esc gives it, and a line on standard output says so.
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/kernel/kernel_test_hooks.h"
#include "platform/mfc/app.h"
#include "platform/user/window.h"
#include "tests/support/tsan_qt_suppressions.h"

namespace {

namespace hooks = quillet::kernel::testing;

struct FirstReadHangs {
    FirstReadHangs()
    {
        hooks::InjectFault(hooks::Fault::ReadHang, 1);
        std::thread([] {
            while (hooks::ReadsIssued() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::puts("read hangs, Esc");
            std::fflush(stdout);
            ::PostMessageW(AfxGetApp()->m_pMainWnd->m_hWnd, WM_COMMAND, IDCANCEL, 0);
        }).detach();
    }
} g_firstReadHangs;

}  // namespace
