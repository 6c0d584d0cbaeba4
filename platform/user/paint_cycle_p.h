// Private: the paint cycle of the window classes that paint through WM_PAINT, and the
// colours a control asks its parent for. Qt types allowed; never included above the
// layer.
#pragma once

#include "platform/base/types.h"
#include "platform/user/paint.h"

class QRect;
class QWidget;

namespace quillet::user {

// Runs the paint cycle for `rect` of the window: transparent start (child windows),
// WM_ERASEBKGND when erasing was asked, WM_PAINT; then draws the surface on `target`.
void PaintCycle(HWND hwnd, const QRect& rect, QWidget* target);
// The brush that the parent's colour request gives (WM_CTLCOLOR* with hdc, hwnd).
HBRUSH RequestColors(HWND hwnd, UINT ctlColorMsg, HDC hdc);

}  // namespace quillet::user
