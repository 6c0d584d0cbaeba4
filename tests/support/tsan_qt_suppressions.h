// What ThreadSanitizer leaves out in a program that runs Qt's windows. Included by
// exactly one source file of each such program that a test runs under it.
#pragma once

#if defined(__SANITIZE_THREAD__)
// Qt is not built with ThreadSanitizer. Its own synchronisation (futex-based locks,
// and the thread pool that splits large fills and image conversions while widgets
// paint) is invisible to it, so the pool's hand-overs read as races. Calls made from
// inside Qt's libraries, its Wayland client among them, are left out; the program's own
// code stays checked. GLib, under Qt's event loop, is not built with it either: a pool
// thread freeing a block another pool thread allocated through GLib reads as a race.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6WaylandClient.so.6\n"
           "called_from_lib:libglib-2.0.so.0\n"
           "race:QWaitCondition\n"
           "race:QThreadPoolPrivate\n"
           "race:QRunnable\n";
}
#endif
