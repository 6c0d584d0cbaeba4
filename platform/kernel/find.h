// File search: the entries of one folder whose names match a pattern, the attributes
// of one path, and full path names. The pattern is a folder, '/', and a name pattern
// with '*' and '?' ("*.*" matches every name, with or without a dot); a pattern
// without '/' searches the current folder. Entries come in the order the file system lists them, "." and ".."
// included; names beginning with '.' (other than those two) carry
// FILE_ATTRIBUTE_HIDDEN, and attributes follow symbolic links (a link to a folder is a
// folder).
#pragma once

#include "platform/base/types.h"

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// A Linux name is at most 255 bytes, and no byte becomes more than one UTF-16 unit.
constexpr int MAX_PATH = 260;

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// Only the attributes and the name are filled in; the times and sizes are zero.
struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

// The first matching entry into lpFindFileData and a search handle for FindNextFileW;
// INVALID_HANDLE_VALUE (last error set) for a folder that is missing or cannot be read,
// or when no entry matches (ERROR_FILE_NOT_FOUND).
HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData);
// FALSE with ERROR_NO_MORE_FILES at the end of the folder.
BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData);
BOOL FindClose(HANDLE hFindFile);

// The attributes of what the path names, as its entry in the search gives them, with
// FILE_ATTRIBUTE_NORMAL (fileapi.h) for one that has none; INVALID_FILE_ATTRIBUTES (last
// error set) when it does not exist. A relative path is taken against the current
// folder.
DWORD GetFileAttributesW(LPCWSTR lpFileName);

// The path made absolute against the current folder, without resolving anything:
// doubled separators and "." parts go, ".." parts stay (a symbolic link in front of one
// makes it mean something else than the text suggests). Returns the length copied
// without the NUL, or, when nBufferLength is too small, the size needed with the NUL;
// lpFilePart, when given, points at the name after the last separator.
DWORD GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart);
