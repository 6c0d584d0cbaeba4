#include "platform/kernel/performance_counter.h"

#include <time.h>

// The monotonic clock in nanoseconds: it is not set back with the wall clock, as the
// platform's counter is not.
BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    lpPerformanceCount->QuadPart = static_cast<LONGLONG>(now.tv_sec) * 1000000000 + now.tv_nsec;
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency)
{
    lpFrequency->QuadPart = 1000000000;
    return TRUE;
}
