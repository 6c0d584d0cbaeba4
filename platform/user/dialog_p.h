// Private: dialog windows made from templates and run modally. Qt types allowed; never
// included above the layer.
#pragma once

#include <functional>

#include "platform/base/types.h"
#include "platform/user/dialog_template.h"

namespace quillet::user {

// Creates a hidden dialog and its controls from the template, where the template
// says; onCreated runs right after the dialog window exists (before any
// message reaches it). Sends WM_SETFONT, then WM_INITDIALOG (focus to the first tab
// stop when it returns nonzero). Null on failure.
HWND CreateDialogFromTemplate(const DialogTemplate& tmpl, HWND owner,
                              const std::function<void(HWND)>& onCreated, LPARAM initParam = 0);
// The innermost running modal dialog of the calling thread, or null.
HWND ActiveModalDialog();

}  // namespace quillet::user
