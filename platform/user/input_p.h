// Private: the mouse and keyboard state the window classes share, their mouse tracking,
// and the layer's own window move. Qt types allowed; never included above the layer.
#pragma once

#include <QtCore/QPoint>

#include "platform/base/types.h"

namespace quillet::user {

// Mouse tracking: the window saw the pointer move / leave.
void TrackingMouseMove(HWND hwnd, const QPoint& clientPos);
void TrackingMouseLeave(HWND hwnd);
// The last global mouse position seen by any window (start of a layer move).
void NoteMouseGlobal(const QPoint& global);
// Moves the top-level window with the mouse until the left button is released.
void BeginLayerMove(HWND hwnd);

// Keyboard modifiers of the key message being translated (Shift+Tab and the like).
void NoteKeyModifiers(bool shift, bool control, bool alt);
bool KeyShift();
bool KeyControl();
bool KeyAlt();

}  // namespace quillet::user
