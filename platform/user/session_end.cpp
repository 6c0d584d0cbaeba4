// The end of the session under a running program. When the connection to the display
// breaks (the X server ends at logout or in a crash, the compositor goes away), Qt
// ends the process itself: its X11 plugin, and Xlib's handler of a broken connection,
// call exit(1) on the GUI thread; its Wayland plugin calls _exit(1) on whichever
// thread notices. exit() runs the exit functions and the destructors of every static
// object, Qt's and the layer's among them, while the worker may still be hashing and
// sending messages through them: a crash or a heap abort instead of an end. On the
// platform a session that ends takes the process down without running any of it, and
// here it is the same: an exit() during the run ends the process at once, with the
// status it was given.
//
// On the platform a write to a connection whose other end is gone fails with an
// error. Here it raises SIGPIPE, and libxcb writes to the server's socket with plain
// writev: a frame flushed between the server's end and Qt's noticing it would kill the
// process by a signal. With SIGPIPE ignored the write fails, libxcb marks the
// connection broken and the plugin ends the process as above. The link opener is
// started with SIGPIPE back at its default.
#include <QtCore/QCoreApplication>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/user/startup_p.h"

namespace quillet::user {

namespace {

void EndNow(int status, void*) { _exit(status); }

// exit() destroys the calling thread's own thread_local objects before it runs any
// exit function or destroys any static object. This one belongs to the GUI thread.
// While the application object exists, its program is running: an exit() now comes
// from inside the run, not from the program's end after main's application object is
// gone. The only way to learn the status is an exit function, and one registered now
// is the first to run: it ends the process right there.
struct EndsAtOnceDuringTheRun {
    ~EndsAtOnceDuringTheRun()
    {
        if (!QCoreApplication::instance())
            return;
        if (on_exit(EndNow, nullptr) != 0)
            _exit(1);  // Qt's status whenever the display goes
    }
};

}  // namespace

void EndAtOnceWhenTheDisplayGoes()
{
    signal(SIGPIPE, SIG_IGN);
    thread_local EndsAtOnceDuringTheRun guiThread;
    static_cast<void>(guiThread);
}

}  // namespace quillet::user
