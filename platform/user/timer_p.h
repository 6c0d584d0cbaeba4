// Private: a window's timers, those of SetTimer and the hover timer of its mouse
// tracking. Never included above the layer.
#pragma once

namespace quillet::user {

struct WindowRecord;

// Stops and deletes the window's timers and ends its mouse tracking (destruction).
void StopWindowTimers(WindowRecord* rec);

}  // namespace quillet::user
