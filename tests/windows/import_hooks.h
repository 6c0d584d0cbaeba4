// Test programs on Windows watch and steer the system calls of the code they link by
// replacing entries of their own import table, the way a debugger's API monitor does:
// every call through the table from then on goes to the replacement.
#pragma once

#include <windows.h>

// Puts `replacement` in place of `function` imported from `dll` (case-insensitive, as
// "kernel32.dll") and returns what was there; nullptr when the program does not import
// it.
void* ReplaceImport(const char* dll, const char* function, void* replacement);
