// The framework's file finder: the entries of one folder that match a pattern.
#pragma once

#include <memory>

#include "platform/base/cstring.h"
#include "platform/base/types.h"

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;

namespace quillet::mfc {
struct FindContext;
}

// Usage as the framework's: FindFile(pattern), then FindNextFile() before looking at the
// first entry; each FindNextFile moves to the next entry and returns whether another one
// FOLLOWS it (so the last entry arrives with FALSE).
//
// The pattern is a folder, '/', and a name pattern with '*' and '?' ("*.*" matches every
// name, with or without a dot); a pattern without '/' searches the current folder.
// Entries come in the order the file system lists them, hidden ones and "." and ".."
// included. An entry's attributes follow symbolic links: a link to a folder is a folder.
// Names beginning with '.' (other than "." and "..") carry FILE_ATTRIBUTE_HIDDEN.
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
    // The searched folder's absolute path (relative folders are taken against the current
    // folder at FindFile, symbolic links are not resolved), '/', and the entry's name.
    CString GetFilePath() const;
    // The searched folder's absolute path, as GetFilePath starts.
    CString GetRoot() const;

private:
    std::unique_ptr<quillet::mfc::FindContext> m_pContext;
};
