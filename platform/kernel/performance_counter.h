// The high-resolution clock: a count that only grows, at a rate fixed for the life of
// the system, for measuring short intervals.
#pragma once

#include "platform/base/types.h"

// The count now. Never fails here.
BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);

// Counts per second.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);
