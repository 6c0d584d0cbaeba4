// quillet.exe started the way the shell starts it, and read and driven the way the
// system lets another program: its window found among the top-level windows, the
// result box read with WM_GETTEXT, keys and clicks as input.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace windows_test {

// The result box's lines, top first; empty when the box is empty.
std::vector<std::wstring> SplitLines(const std::wstring& text);

// A control's text through WM_GETTEXT; empty when it does not answer within a second.
std::wstring ControlText(HWND control);

// The result box's lines once it holds at least `count` of them; whatever it holds when
// `timeoutMs` has passed. It counts them with EM_GETLINECOUNT, which costs the program
// nothing like a copy of a long text, and reads the text once at the end.
std::vector<std::wstring> WaitForResultLines(HWND window, size_t count, DWORD timeoutMs);

class QuilletProcess {
public:
    // Starts the program with these arguments, in the folder `directory` (the caller's
    // when empty). The program's window is closed and the process ended when this
    // object goes.
    QuilletProcess(const std::wstring& exe, const std::vector<std::wstring>& args,
                   const std::wstring& directory = std::wstring());
    ~QuilletProcess();
    QuilletProcess(const QuilletProcess&) = delete;
    QuilletProcess& operator=(const QuilletProcess&) = delete;

    bool Started() const { return m_process.hProcess != nullptr; }
    // The program's visible top-level dialog window; nullptr when none shows in time.
    HWND Window(DWORD timeoutMs = 20000);
    // The result box's lines once it holds at least `count` of them; whatever it holds
    // when `timeoutMs` has passed.
    std::vector<std::wstring> WaitForLines(size_t count, DWORD timeoutMs = 30000);
    // TRUE when the process has ended within `timeoutMs`.
    bool WaitForExit(DWORD timeoutMs);
    DWORD ThreadId() const { return m_process.dwThreadId; }

private:
    PROCESS_INFORMATION m_process{};
    HWND m_window = nullptr;
};

// The control that has the keyboard focus in the thread that owns `window`.
HWND FocusOf(HWND window);

// A key pressed and released, as input to whatever window has the focus; with a
// modifier (VK_MENU, VK_CONTROL, VK_SHIFT) held down meanwhile when one is given.
void PressKey(WORD vk, WORD modifier = 0);

// A left click at a point of `window`'s client area, as input.
void ClickAt(HWND window, POINT client);

}  // namespace windows_test
