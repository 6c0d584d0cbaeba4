// Private: the part of a standard control that other threads may message in place.
#pragma once

#include <algorithm>
#include <span>

#include "platform/base/types.h"

namespace quillet::user {

// The state of a standard control and the messages that do nothing but read or change
// it (a progress position, an edit's window text; an edit's selection and view are
// not among them: they live on the owning thread). The state handles them itself,
// under its own lock, whatever thread sends them: the effect, result and order are
// those of a hand-off to the owning thread, which shows the new state at its next
// frame. Which of them run on a sending thread the registry decides
// (MessagesForSendingThread); the owning thread's default processing of them comes
// here too (CallClassProc).
class ControlState {
public:
    virtual ~ControlState() = default;
    // The messages the state handles.
    virtual std::span<const UINT> HandledMessages() const = 0;
    bool Handles(UINT msg) const
    {
        const std::span<const UINT> handled = HandledMessages();
        return std::ranges::find(handled, msg) != handled.end();
    }
    // Handles one of them under the lock; 0 once the window is destroyed.
    virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
    // The window is destroyed: later messages change nothing and answer 0.
    virtual void Retire() = 0;
};

}  // namespace quillet::user
