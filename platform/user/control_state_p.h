// Private: the part of a standard control that other threads may message in place.
#pragma once

#include <span>

#include "platform/base/types.h"

namespace quillet::user {

// The state of a standard control that a message from another thread may read or
// change in place, on the sending thread, under the control's own lock: no thread
// switch, and the effect, result and order are those of a hand-off to the owning
// thread, which shows the new state at its next frame. Only for messages that no code
// of the program's own would see (SetSubclass says which those are).
class ControlState {
public:
    virtual ~ControlState() = default;
    // The messages the state carries out itself, from any thread.
    virtual std::span<const UINT> Carried() const = 0;
    // Carries one of them out under the lock; 0 once the window is destroyed.
    virtual LRESULT Carry(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
    // The window is destroyed: later messages change nothing and answer 0.
    virtual void Retire() = 0;
};

}  // namespace quillet::user
