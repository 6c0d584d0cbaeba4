// Private: the cursors the windows show. Qt types allowed; never included above the
// layer.
#pragma once

#include "platform/base/types.h"

class QWidget;

namespace quillet::user {

// The widget under the mouse while a mouse message is handled (SetCursor shows the
// cursor there).
void SetCursorTarget(QWidget* widget);
// The cursor of the window's class: the I-beam over an edit, the arrow elsewhere.
HCURSOR ClassCursor(HWND hwnd);

}  // namespace quillet::user
