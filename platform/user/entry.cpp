// The process entry point on Linux: the platform's start-up, then the program's own
// entry point, as the system calls it on Windows.
#include <QtWidgets/QApplication>

#include <cstdio>
#include <cstdlib>

#include "platform/kernel/command_line.h"
#include "platform/kernel/command_line_p.h"
#include "platform/kernel/process.h"
#include "platform/user/startup_p.h"
#include "platform/user/window.h"

namespace {

bool HasDisplay()
{
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv)
{
    quillet::kernel::SetProcessArguments(argc, argv);
    if (!HasDisplay()) {
        std::fprintf(stderr,
                     "%s: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                     "without a desktop, run it under Xvfb: xvfb-run -a %s [FILE|FOLDER]...\n",
                     argc > 0 ? argv[0] : "quillet", argc > 0 ? argv[0] : "quillet");
        return 1;
    }
    // Before any widget or font exists: substitutions are read when a font first resolves,
    // and the desktop entry's name when the first window is created.
    quillet::user::PrepareApplication();
    // Every argument is a file or folder for the program. Qt is shown only the program's
    // own name, so it takes none of them (-platform, -style, -reverse...) as an option
    // of its own.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication qtApp(qtArgc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    quillet::user::StartApplication();
    // The program reads its arguments with GetCommandLineW, as on Windows; the text
    // handed over here is what the system hands over there.
    return wWinMain(::GetModuleHandleW(nullptr), nullptr, ::GetCommandLineW(), SW_SHOWDEFAULT);
}
