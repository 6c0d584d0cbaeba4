// Resources carried inside the executable: dialog templates, strings, icons, bitmaps
// and images of custom types, each found by type and numeric id. The data lives in the
// Qt resource system under ":/quillet/<TYPE>/<id>", compiled into the program.
#pragma once

#include "platform/base/types.h"

inline LPCWSTR MAKEINTRESOURCEW(UINT id) { return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(id))); }
#define MAKEINTRESOURCE MAKEINTRESOURCEW
inline bool IS_INTRESOURCE(LPCWSTR p) { return (reinterpret_cast<ULONG_PTR>(p) >> 16) == 0; }

// Standard types, named by their conventional integer ids.
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)

// lpName must be an integer id (MAKEINTRESOURCE); lpType an integer type above or a
// custom type name such as _T("PNG"). The module handle is ignored (one module).
HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID LockResource(HGLOBAL hResData);

// The string resource `uID` copied into lpBuffer (at most cchBufferMax - 1 characters
// and a NUL); returns the number of characters copied, 0 when there is none.
int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);

// A bitmap resource of the program (the hInstance is ignored: there is one module). It
// is made at 1x; drawn on a surface of a higher scale it is enlarged, nearest pixel.
HBITMAP LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName);
