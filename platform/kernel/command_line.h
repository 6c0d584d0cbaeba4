// The process's command line as one wide string, and its splitting into arguments.
#pragma once

#include "platform/base/types.h"

// The whole command line, every argument quoted so that CommandLineToArgvW gives back
// exactly the arguments the process was started with (any bytes, converted losslessly).
// The string lives as long as the process.
LPWSTR GetCommandLineW();

// Splits a command line by the platform's rules: arguments are separated by spaces and
// tabs; "..." groups (a quote inside a quoted part written as "" or \"); backslashes are
// literal unless they precede a quote, where 2n of them give n and the quote delimits,
// and 2n+1 give n and a literal quote. The first argument follows the same rules (a
// Linux program path may itself hold quotes). Returns one block freed with LocalFree:
// the pointer array (null-terminated) followed by the strings; *pNumArgs = the count.
// Null on failure (last error set).
LPWSTR* CommandLineToArgvW(LPCWSTR lpCmdLine, int* pNumArgs);
