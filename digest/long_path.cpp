#include "digest/long_path.h"

#include <vector>

#include "platform/win32.h"

namespace {

// From 248 characters on, MAX_PATH less the 12 a folder keeps for the 8.3 name of an
// entry: the most a folder's path may have in the calls that make or enter folders.
// The calls made here (CreateFileW, GetFileAttributesW, FindFirstFileW with the folder's
// pattern) take up to MAX_PATH - 1, so a path below this is taken as it is by every one
// of them, and each string is converted as it goes to the system: a folder's pattern
// ("\*.*" after it) is measured by itself, not by its folder.
constexpr int kLongFrom = MAX_PATH - 12;

bool StartsWith(const CString& text, LPCWSTR prefix)
{
    return text.Left(::lstrlenW(prefix)) == prefix;
}

bool IsDriveLetter(WCHAR c) { return (c >= _T('A') && c <= _T('Z')) || (c >= _T('a') && c <= _T('z')); }

}  // namespace

CString FullPathName(LPCWSTR path)
{
    const DWORD needed = ::GetFullPathNameW(path, 0, nullptr, nullptr);
    if (needed == 0)
        return CString();
    std::vector<WCHAR> full(needed);
    const DWORD length = ::GetFullPathNameW(path, needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return CString();
    return CString(full.data(), static_cast<int>(length));
}

CString LongPathForm(LPCWSTR path)
{
    const CString full = FullPathName(path);
    if (full.GetLength() < kLongFrom && ::lstrlenW(path) < kLongFrom)
        return path;
    if (StartsWith(full, _T("\\\\?\\")) || StartsWith(full, _T("\\\\.\\")))
        return path;
    if (StartsWith(full, _T("\\\\")))
        return _T("\\\\?\\UNC\\") + full.Mid(2);
    if (full.GetLength() >= 3 && IsDriveLetter(full[0]) && full[1] == _T(':') && full[2] == _T('\\'))
        return _T("\\\\?\\") + full;
    return path;
}
