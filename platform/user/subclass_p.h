// Private: a window's procedure chain, the subclasses put in front of its class
// (SetWindowSubclass), newest first. Never included above the layer.
#pragma once

#include "platform/base/types.h"

namespace quillet::user {

// The window's procedure chain: its newest subclass when there is one, otherwise the
// class's default processing.
LRESULT CallWindowChain(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The class's default processing: the control's state handles the messages it
// handles, the class procedure the rest.
LRESULT CallClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace quillet::user
