#include "digest/long_path.h"

#include <vector>

#include "platform/win32.h"

namespace {

// Converted from 248 characters on. The calls made with these paths (CreateFileW,
// GetFileAttributesW, FindFirstFileW with a folder's pattern) refuse MAX_PATH
// characters or more; the calls that make or enter a folder already refuse 248, MAX_PATH
// less the 12 of an 8.3 name. Converting from the lower limit keeps every call clear of
// its own at no cost, since the long form of a full path names the same file. Each
// string is measured as it goes to the system, so a folder's search pattern ("\*.*"
// after it) counts by itself, not by its folder.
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
