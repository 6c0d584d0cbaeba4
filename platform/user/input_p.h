// Private: the mouse and keyboard state the window classes share, their cursors, their
// timers and mouse tracking, and the layer's own window move. Qt types allowed; never
// included above the layer.
#pragma once

#include <QtCore/QPoint>

#include "platform/base/types.h"

class QWidget;

namespace quillet::user {

struct WindowRecord;

UINT KeyStateFlags();  // MK_* of the current buttons and modifiers
// The widget under the mouse while a mouse message is handled (SetCursor shows the
// cursor there).
void SetCursorTarget(QWidget* widget);
QWidget* CursorTarget();
// Mouse tracking: the window saw the pointer move / leave.
void TrackingMouseMove(HWND hwnd, const QPoint& clientPos);
void TrackingMouseLeave(HWND hwnd);
// The last global mouse position seen by any window (start of a layer move).
void NoteMouseGlobal(const QPoint& global);
QPoint LastMouseGlobal();
// Moves the top-level window with the mouse until the left button is released.
void BeginLayerMove(HWND hwnd);

// Keyboard modifiers of the key message being translated (Shift+Tab and the like).
void NoteKeyModifiers(bool shift, bool control, bool alt);
bool KeyShift();
bool KeyControl();
bool KeyAlt();

// System cursors.
HCURSOR ClassCursor(HWND hwnd);

// Tear-down of a window's timers and tracking (destruction).
void StopWindowTimers(WindowRecord* rec);

}  // namespace quillet::user
