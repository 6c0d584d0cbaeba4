// Private: building drop records for drops the window layer receives.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"

namespace quillet::user {

// A UTF-16 drop record (DROPFILES at 0, fWide 1, the names from offset 20) holding the
// paths in order, released with DragFinish. An empty path, or one holding a NUL, names
// no file and would cut the list short: it is left out. Null when the memory is not there.
HDROP MakeDropRecord(const std::vector<std::u16string>& paths);

}  // namespace quillet::user
