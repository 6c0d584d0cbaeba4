// What the Linux layer asks the program's own code in the platform's own terms, so
// that our framework classes need nothing of the layer but the Win32 API. Windows
// never sends these; a window procedure that does not know them gives the default 0,
// which is always the safe answer.
#pragma once

// Registered (RegisterWindowMessageW) under this name and sent to a window's subclass
// procedure with wParam = a message: the reply is 1 when the subclass passes that
// message straight on to the default processing without code of its own seeing it.
// A standard control may then carry such a message out on a sending thread of its own.
#define QUILLET_PASSES_BY_MESSAGE_NAME _T("Quillet.SubclassPassesBy")
