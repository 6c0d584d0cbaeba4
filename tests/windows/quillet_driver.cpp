// Reads and drives a running quillet.exe from a script of the Linux side, the way the
// system lets another program:
//   quillet_driver center          the screen point at the middle of its window: "x y"
//   quillet_driver lines N [MS]    its result box once it holds N lines (default: wait
//                                  30000 ms), one a line in UTF-8; exit 1 if it never does
//   quillet_driver close           asks the window to close
// The window is found by its class and title; it waits up to 20 s for it to show.
#include <windows.h>

#include <string>

#include "tests/windows/quillet_process.h"
#include "tests/windows/windows_test_support.h"

namespace {

void Print(const std::string& text)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

HWND FindQuillet()
{
    for (int i = 0; i < 400; ++i) {
        if (HWND window = FindWindowW(L"#32770", L"MD5"); window != nullptr && IsWindowVisible(window))
            return window;
        Sleep(50);
    }
    return nullptr;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring command = argc > 1 ? argv[1] : L"";
    HWND window = FindQuillet();
    if (window == nullptr) {
        Print("quillet_driver: no quillet window\n");
        return 2;
    }
    if (command == L"center") {
        RECT r;
        GetWindowRect(window, &r);
        Print(std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2) + "\n");
        return 0;
    }
    if (command == L"lines" && argc > 2) {
        const size_t count = static_cast<size_t>(_wtoi(argv[2]));
        const DWORD timeout = argc > 3 ? static_cast<DWORD>(_wtoi(argv[3])) : 30000;
        const std::vector<std::wstring> lines = windows_test::WaitForResultLines(window, count, timeout);
        for (const auto& line : lines)
            Print(windows_test::Utf8(line) + "\n");
        return lines.size() >= count ? 0 : 1;
    }
    if (command == L"close") {
        PostMessageW(window, WM_CLOSE, 0, 0);
        return 0;
    }
    Print("usage: quillet_driver center | lines N [MS] | close\n");
    return 2;
}
