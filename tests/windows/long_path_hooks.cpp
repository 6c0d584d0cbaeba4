#include "tests/windows/long_path_hooks.h"

#include <mutex>

#include "tests/windows/import_hooks.h"

namespace long_path_hooks {
namespace {

using CreateFileWFn = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
using FindFirstFileWFn = HANDLE(WINAPI*)(LPCWSTR, LPWIN32_FIND_DATAW);
using GetFileAttributesWFn = DWORD(WINAPI*)(LPCWSTR);

CreateFileWFn g_createFileW;
FindFirstFileWFn g_findFirstFileW;
GetFileAttributesWFn g_getFileAttributesW;

std::mutex g_lock;
std::vector<Call> g_calls;

// The system's legacy limit: the path as given and the full path it turns into must
// each fit a MAX_PATH buffer with its NUL. The long form and the device namespace are
// taken as they are.
bool TooLong(LPCWSTR path)
{
    if (path == nullptr || std::wstring(path).rfind(L"\\\\?\\", 0) == 0 || std::wstring(path).rfind(L"\\\\.\\", 0) == 0)
        return false;
    if (lstrlenW(path) >= MAX_PATH)
        return true;
    const DWORD full = GetFullPathNameW(path, 0, nullptr, nullptr);
    return full > MAX_PATH;  // the size needed, with the NUL
}

// Logs the call; true when the limit refuses it, with the error set.
bool Refuse(const char* function, LPCWSTR path, DWORD error)
{
    const bool refused = TooLong(path);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_calls.push_back({function, path != nullptr ? path : L"", refused});
    }
    if (refused)
        SetLastError(error);
    return refused;
}

// Windows answers a path past the limit with "path not found" from the calls that open
// or search, and with "file name too long" from the attribute query.
HANDLE WINAPI HookCreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                              DWORD disposition, DWORD flags, HANDLE templateFile)
{
    if (Refuse("CreateFileW", name, ERROR_PATH_NOT_FOUND))
        return INVALID_HANDLE_VALUE;
    return g_createFileW(name, access, share, security, disposition, flags, templateFile);
}

HANDLE WINAPI HookFindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data)
{
    if (Refuse("FindFirstFileW", pattern, ERROR_PATH_NOT_FOUND))
        return INVALID_HANDLE_VALUE;
    return g_findFirstFileW(pattern, data);
}

DWORD WINAPI HookGetFileAttributesW(LPCWSTR name)
{
    if (Refuse("GetFileAttributesW", name, ERROR_FILENAME_EXCED_RANGE))
        return INVALID_FILE_ATTRIBUTES;
    return g_getFileAttributesW(name);
}

template <typename Fn>
bool Replace(const char* function, Fn hook, Fn& original)
{
    original = reinterpret_cast<Fn>(ReplaceImport("kernel32.dll", function, reinterpret_cast<void*>(hook)));
    return original != nullptr;
}

}  // namespace

bool Install()
{
    return Replace("CreateFileW", &HookCreateFileW, g_createFileW) &&
           Replace("FindFirstFileW", &HookFindFirstFileW, g_findFirstFileW) &&
           Replace("GetFileAttributesW", &HookGetFileAttributesW, g_getFileAttributesW);
}

std::vector<Call> TakeCalls()
{
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<Call> calls;
    calls.swap(g_calls);
    return calls;
}

}  // namespace long_path_hooks
