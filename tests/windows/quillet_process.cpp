/*
 * Runs a program as a child process and watches it from outside through its window. The
 * constructor fills the process handles, which the window search, the exit wait and the destructor
 * then share; the window handle is kept once found. Reading goes through messages with a time
 * limit, so a hung program cannot block the caller for good, while keys and clicks go into the
 * system's input stream and land wherever focus or cursor is.
 */
#include "tests/windows/quillet_process.h"

namespace windows_test {

std::vector<std::wstring> SplitLines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    // Without this, the loop would return one empty line for an empty text. A text that ends in a
    // line break does give a last empty line.
    if (text.empty())
        return lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(L"\r\n", start);
        lines.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos)
            return lines;
        start = end + 2;
    }
}

std::wstring ControlText(HWND control)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 1000, &length))
        return {};
    // WM_GETTEXT counts the terminating null in the size it is given but not in the number it
    // returns, hence one more here and the cut to `copied` below.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                             1000, &copied))
        return {};
    text.resize(copied);
    return text;
}

std::vector<std::wstring> WaitForResultLines(HWND window, size_t count, DWORD timeoutMs)
{
    const ULONGLONG until = GetTickCount64() + timeoutMs;
    HWND box = GetDlgItem(window, 1007);
    for (;;) {
        DWORD_PTR length = 0, lines = 0;
        SendMessageTimeoutW(box, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 1000, &length);
        // An empty edit control still reports one line, so the count is asked for only once there
        // is text.
        if (length > 0)
            SendMessageTimeoutW(box, EM_GETLINECOUNT, 0, 0, SMTO_ABORTIFHUNG, 1000, &lines);
        if (lines >= count || GetTickCount64() > until)
            return SplitLines(ControlText(box));
        Sleep(20);
    }
}

namespace {

// An argument as the program's command-line splitting reads it back.
std::wstring Quoted(const std::wstring& arg)
{
    // Backslashes are special only before a quote: one before an inner quote becomes three, and a
    // trailing one is doubled so that it does not escape the closing quote. Elsewhere they stay as
    // they are.
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

struct Search {
    DWORD process;
    HWND found;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM lParam)
{
    auto* search = reinterpret_cast<Search*>(lParam);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    WCHAR cls[64] = {};
    GetClassNameW(window, cls, 64);
    if (process == search->process && IsWindowVisible(window) && std::wstring(cls) == L"#32770") {
        search->found = window;
        // FALSE ends the enumeration at the first match.
        return FALSE;
    }
    return TRUE;
}

}  // namespace

QuilletProcess::QuilletProcess(const std::wstring& exe, const std::vector<std::wstring>& args,
                               const std::wstring& directory)
{
    // The program's own path goes first, as argv[0], so that `args` begin at argv[1].
    std::wstring commandLine = Quoted(exe);
    for (const std::wstring& arg : args)
        commandLine += L" " + Quoted(arg);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        directory.empty() ? nullptr : directory.c_str(), &startup, &m_process))
        m_process = PROCESS_INFORMATION{};
}

QuilletProcess::~QuilletProcess()
{
    if (!Started())
        return;
    // A zero timeout only asks whether the process has already ended. If not, it gets ten seconds
    // to close by itself before it is terminated; the handles are needed until then and are closed
    // last.
    if (!WaitForExit(0)) {
        if (m_window != nullptr)
            PostMessageW(m_window, WM_CLOSE, 0, 0);
        if (!WaitForExit(10000))
            TerminateProcess(m_process.hProcess, 1);
    }
    CloseHandle(m_process.hThread);
    CloseHandle(m_process.hProcess);
}

HWND QuilletProcess::Window(DWORD timeoutMs)
{
    const ULONGLONG until = GetTickCount64() + timeoutMs;
    while (m_window == nullptr && Started()) {
        Search search{m_process.dwProcessId, nullptr};
        EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&search));
        m_window = search.found;
        // Tested after the search, so even a zero timeout looks once; a process that has ended
        // stops the wait early.
        if (m_window != nullptr || GetTickCount64() > until || WaitForExit(0))
            break;
        Sleep(50);
    }
    if (m_window != nullptr)
        WaitForInputIdle(m_process.hProcess, 5000);
    return m_window;
}

std::vector<std::wstring> QuilletProcess::WaitForLines(size_t count, DWORD timeoutMs)
{
    // Finding the window has its own default time limit, which comes on top of `timeoutMs`.
    return WaitForResultLines(Window(), count, timeoutMs);
}

bool QuilletProcess::WaitForExit(DWORD timeoutMs)
{
    return Started() && WaitForSingleObject(m_process.hProcess, timeoutMs) == WAIT_OBJECT_0;
}

HWND FocusOf(HWND window)
{
    // GetFocus would see only the calling thread's windows, so the owning thread is asked; the
    // call fails unless cbSize is set.
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info))
        return nullptr;
    return info.hwndFocus;
}

void PressKey(WORD vk, WORD modifier)
{
    std::vector<INPUT> input;
    auto key = [&](WORD code, DWORD flags) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = code;
        i.ki.dwFlags = flags;
        input.push_back(i);
    };
    if (modifier != 0)
        key(modifier, 0);
    key(vk, 0);
    key(vk, KEYEVENTF_KEYUP);
    if (modifier != 0)
        key(modifier, KEYEVENTF_KEYUP);
    // Sent in one call, so that no other input can fall between the modifier and the key.
    SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
}

void ClickAt(HWND window, POINT client)
{
    ClientToScreen(window, &client);
    // The button events carry no position and act where the cursor is, so it moves first.
    SetCursorPos(client.x, client.y);
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, input, sizeof(INPUT));
}

}  // namespace windows_test
