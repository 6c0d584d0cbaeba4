// The framework's file finder: the entries of one folder that match a pattern, over
// the system's file search.
#pragma once

#include <memory>

#include "platform/mfc/cstring.h"
#include "platform/win32.h"

// Usage as the framework's: FindFile(pattern), then FindNextFile() before looking at the
// first entry; each FindNextFile moves to the next entry and returns whether another one
// FOLLOWS it (so the last entry arrives with FALSE). The pattern is a folder, the path
// separator and a name pattern ("*.*" for every name); which entries come, and in which
// order, is the system's file search.
class CFileFind {
public:
    CFileFind();
    virtual ~CFileFind();
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;

    // FALSE (last error set) for a folder that is missing or cannot be read, or when no
    // entry matches. A null pattern means "*.*" in the current folder.
    virtual BOOL FindFile(LPCTSTR pstrName = nullptr, DWORD dwUnused = 0);
    virtual BOOL FindNextFile();
    void Close();

    BOOL IsDots() const;
    BOOL IsDirectory() const;
    virtual BOOL MatchesMask(DWORD dwMask) const;
    // The current entry's name.
    CString GetFileName() const;
    // The searched folder's full path name, the separator and the entry's name.
    CString GetFilePath() const;
    // The searched folder's full path name, as GetFilePath starts.
    CString GetRoot() const;

private:
    HANDLE m_hContext = nullptr;
    // The entry FindNextFile moves to, read ahead, and the current one.
    std::unique_ptr<WIN32_FIND_DATAW> m_pNextInfo;
    std::unique_ptr<WIN32_FIND_DATAW> m_pFoundInfo;
    CString m_strRoot;
};
