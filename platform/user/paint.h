// Painting a window: the paint context, the client-area context, and icons.
#pragma once

#include "platform/base/types.h"

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

// Valid only while the window handles WM_PAINT: a context on the window's own
// surface, clipped to the area being repainted.
HDC BeginPaint(HWND hWnd, PAINTSTRUCT* lpPaint);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);

// A context on the window's client area. Reading from it gives the pixels the window
// last painted (its own painting, without its children).
HDC GetDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hDC);

// Icons from the program's resources (the hInstance is ignored: there is one module).
HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);
BOOL DrawIcon(HDC hDC, int x, int y, HICON hIcon);
