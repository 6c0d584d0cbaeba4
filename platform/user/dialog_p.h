// Private: dialog windows made from templates and run modally. Qt types allowed; never
// included above the layer.
#pragma once

#include <functional>

#include "platform/base/types.h"
#include "platform/user/dialog_template.h"

namespace quillet::user {

// Creates a hidden dialog and its controls from the template; onCreated runs right
// after the dialog window exists (before any message reaches it), so an object can
// take its messages. Sends WM_SETFONT, then WM_INITDIALOG (focus to the first tab
// stop when it returns nonzero). Null on failure.
HWND CreateDialogFromTemplate(const DialogTemplate& tmpl, HWND owner,
                              const std::function<void(HWND)>& onCreated, LPARAM initParam = 0);
// Positions and shows the dialog, disables the owner, runs the modal loop until
// EndDialog, re-enables the owner and returns the code (the window is not destroyed).
INT_PTR RunModalLoop(HWND hDlg);
// The innermost running modal dialog of the calling thread, or null.
HWND ActiveModalDialog();
// The dialog base units of a font: its average character width and its height.
void DialogBaseUnits(HFONT font, int* cx, int* cy);

}  // namespace quillet::user
