// Private: the system menu the layer gives each dialog. Qt types allowed; never
// included above the layer.
#pragma once

#include "platform/base/types.h"

class QPoint;

namespace quillet::user {

// Opens the window's system menu at the global position; the choice arrives as
// WM_SYSCOMMAND.
void ShowSystemMenu(HWND hwnd, const QPoint& global);

}  // namespace quillet::user
