// Private: drops the window layer receives: the window that takes them, the paths they
// carry, and the drop records built from those.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"

class QByteArray;

namespace quillet::user {

// A drop on a widget of window hwnd: WM_DROPFILES to the nearest window (itself or an
// ancestor) with WS_EX_ACCEPTFILES. Returns whether one takes drops.
HWND DropTarget(HWND hwnd);
// Paths from a text/uri-list, %XX decoded straight to bytes.
std::vector<std::u16string> PathsFromUriList(const QByteArray& uriList);

// A UTF-16 drop record (DROPFILES at 0, fWide 1, the names from offset 20) holding the
// paths in order, released with DragFinish. An empty path, or one holding a NUL, names
// no file and would cut the list short: it is left out. Null when the memory is not there.
HDROP MakeDropRecord(const std::vector<std::u16string>& paths);

}  // namespace quillet::user
