// Private: what the class framework (platform/mfc) uses of the window core, from one
// header: its objects attached to windows and the routing of their messages, its hooks,
// and, from the headers it includes, the registry's records, dialogs made from
// templates and the class's default processing. Never included above the layer.
#pragma once

#include "platform/base/types.h"
#include "platform/user/dialog_p.h"
#include "platform/user/message_p.h"
#include "platform/user/registry_p.h"

namespace quillet::user {

// Whether the attached object has code of its own for a message.
using SubclassSees = bool (*)(void* ctx, UINT msg);

// Attaching framework objects. `sees` tells which messages the object has code for;
// without it, the object sees every message.
void SetSubclass(HWND hwnd, SubclassProc proc, void* ctx, SubclassSees sees = nullptr);
void SetPermanent(HWND hwnd, void* object);
void* Permanent(HWND hwnd);
void* Temporary(HWND hwnd);
void SetTemporary(HWND hwnd, void* object, void (*deleter)(void*));
// Called for the attached object when its window is destroyed (platform/mfc detaches).
using DetachHook = void (*)(void* permanent, HWND hwnd);
void SetDetachHook(DetachHook hook);
// Input messages are offered to the framework's PreTranslateMessage chain first.
using PreTranslateHook = BOOL (*)(MSG* msg);
void SetPreTranslateHook(PreTranslateHook hook);
BOOL PreTranslate(MSG* msg);

}  // namespace quillet::user
