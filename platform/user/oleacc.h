// Accessibility annotations. Screen readers learn each window's role, name, state and
// value from its class (a button says it is a button and gives its text as its name);
// a control that draws itself and acts as something else annotates its window with
// the role it really plays, as the platform's dynamic annotation of a window's own
// accessible object does (a role property set on the window's client object).
#pragma once

#include "platform/base/types.h"

// The role a window can be annotated with: a text that opens something when clicked.
constexpr DWORD ROLE_SYSTEM_LINK = 0x1E;

// Reports `role` for the window instead of its class's role; 0 takes the annotation
// away. FALSE for a window that does not exist or another role.
BOOL SetWindowAccessibleRole(HWND hWnd, DWORD role);
