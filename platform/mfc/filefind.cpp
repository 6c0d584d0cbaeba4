/*
 * Walks a file search with one entry read ahead. FindFile opens the search and stores the first
 * match in m_pNextInfo; each FindNextFile makes that entry current and reads the one after it,
 * which is how it knows whether more follow. The accessors read only the current entry, and Close
 * brings the object back to its idle state before a new search, after a failed one and at
 * destruction.
 */
#include "platform/mfc/filefind.h"

#include <new>
#include <vector>

namespace {

// The folder of a pattern as a full path name: the full path of the pattern, cut at
// its last separator.
CString RootOf(LPCTSTR pattern)
{
    DWORD needed = ::GetFullPathNameW(pattern, 0, nullptr, nullptr);
    if (needed == 0)
        return CString();
    std::vector<WCHAR> full(needed);
    DWORD length = ::GetFullPathNameW(pattern, needed, full.data(), nullptr);
    // The first call returned a size that includes the terminator, while a successful second call
    // returns the length without it. A length of needed or more means the path no longer fitted.
    if (length == 0 || length >= needed)
        return CString();
    CString root(full.data(), static_cast<int>(length));
    // A last separator at index 7 leaves the first 7 characters, one at index 0 leaves just
    // itself, and none (-1) leaves an empty string.
    int cut = root.ReverseFind(kPathSeparator);
    // The root of the file system keeps its separator.
    return cut <= 0 ? root.Left(cut + 1) : root.Left(cut);
}

}  // namespace

CFileFind::CFileFind() = default;

CFileFind::~CFileFind() { Close(); }

void CFileFind::Close()
{
    // Null means no search was started, INVALID_HANDLE_VALUE that FindFirstFileW failed; neither
    // may be closed.
    if (m_hContext != nullptr && m_hContext != INVALID_HANDLE_VALUE)
        ::FindClose(m_hContext);
    m_hContext = nullptr;
    m_pNextInfo.reset();
    m_pFoundInfo.reset();
    m_strRoot.Empty();
}

BOOL CFileFind::FindFile(LPCTSTR pstrName, DWORD)
{
    Close();
    if (pstrName == nullptr)
        pstrName = _T("*.*");
    m_pNextInfo.reset(new (std::nothrow) WIN32_FIND_DATAW{});
    m_pFoundInfo.reset(new (std::nothrow) WIN32_FIND_DATAW{});
    if (!m_pNextInfo || !m_pFoundInfo) {
        Close();
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    m_hContext = ::FindFirstFileW(pstrName, m_pNextInfo.get());
    if (m_hContext == INVALID_HANDLE_VALUE) {
        // Kept across Close so that the caller sees the search's own error whatever the clean-up
        // does.
        DWORD error = ::GetLastError();
        Close();
        ::SetLastError(error);
        return FALSE;
    }
    m_strRoot = RootOf(pstrName);
    return TRUE;
}

BOOL CFileFind::FindNextFile()
{
    if (m_hContext == nullptr || !m_pNextInfo)
        return FALSE;
    // Swapping the pointers reuses both buffers: the old current entry is overwritten by the next
    // read.
    std::swap(m_pFoundInfo, m_pNextInfo);
    return ::FindNextFileW(m_hContext, m_pNextInfo.get());
}

BOOL CFileFind::IsDots() const
{
    if (m_hContext == nullptr || !IsDirectory())
        return FALSE;
    LPCWSTR name = m_pFoundInfo->cFileName;
    // The tests run left to right and stop at the terminator, so "." and ".." match but ".x" and
    // "..a" do not.
    return (name[0] == _T('.') && (name[1] == 0 || (name[1] == _T('.') && name[2] == 0))) ? TRUE : FALSE;
}

BOOL CFileFind::IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }

// Before the first FindNextFile there is no current entry, and nothing matches.
BOOL CFileFind::MatchesMask(DWORD dwMask) const
{
    if (m_hContext == nullptr || !m_pFoundInfo)
        return FALSE;
    return (m_pFoundInfo->dwFileAttributes & dwMask) ? TRUE : FALSE;
}

CString CFileFind::GetFileName() const
{
    if (m_hContext == nullptr || !m_pFoundInfo)
        return CString();
    return CString(m_pFoundInfo->cFileName);
}

CString CFileFind::GetFilePath() const
{
    if (m_hContext == nullptr || !m_pFoundInfo)
        return CString();
    CString path = m_strRoot;
    // A root that already ends in a separator gets no second one; the empty test comes first
    // because indexing an empty string throws.
    if (path.IsEmpty() || path[path.GetLength() - 1] != kPathSeparator)
        path += kPathSeparator;
    path += m_pFoundInfo->cFileName;
    return path;
}

CString CFileFind::GetRoot() const { return m_strRoot; }
