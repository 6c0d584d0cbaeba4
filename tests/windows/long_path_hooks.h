// Windows without the long-path switch, through the test program's own import table:
// CreateFileW, FindFirstFileW and GetFileAttributesW refuse a path of MAX_PATH
// characters or more, by itself or made full against the current folder, unless it
// comes in the long form ("\\?\"). Wine takes such paths either way, so without these
// hooks a program that forgets the long form would pass. Every path the three are
// called with is logged.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace long_path_hooks {

// Replaces the three calls; from then on they hold every caller in the program to the
// limit. False when the program does not import one of them.
bool Install();

struct Call {
    std::string function;  // "CreateFileW", "FindFirstFileW" or "GetFileAttributesW"
    std::wstring path;
    bool refused;          // the limit turned it away
};
// The calls since the last time, in the order they were made (from any thread).
std::vector<Call> TakeCalls();

}  // namespace long_path_hooks
