// Private: how a message reaches a window's procedure chain, from its own thread or
// another. Qt types allowed; never included above the layer.
#pragma once

#include <functional>

#include "platform/base/types.h"

class QEvent;
class QObject;

namespace quillet::user {

// Runs fn on the window's owning thread (directly when that is this thread) and
// returns its result; 0 when the window is dead or dies meanwhile.
LRESULT CallOnOwner(HWND hwnd, const std::function<LRESULT()>& fn);
// Completes every message or function sent to the window from another thread and not
// run yet with 0 (on destruction, on its owning thread).
void ReleasePendingSends(HWND hwnd);
// The dispatcher object of the calling thread (made on first use).
QObject* ThreadDispatcher();
// Posts an event to an object of another thread (or of this one), so that what the
// poster wrote before is seen by the receiver; the receiver calls TookPosted() first.
void PostAcross(QObject* receiver, QEvent* event);
void TookPosted();

}  // namespace quillet::user
