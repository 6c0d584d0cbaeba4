// Private: the start-up step that needs the application object. The program's entry
// point, the test main and the benchmarks' mains call StartApplication right after
// they make it (the steps before it are in platform/user/startup_p.h).
#pragma once

namespace quillet::mfc {

// Installs Qt's translations for the user's language, so that Qt's texts and the
// layer's own follow it, and the framework's window hooks.
void StartApplication();

// Offers input messages to PreTranslateMessage of the window and its parents, and tells
// a window object when its window is gone (wnd.cpp).
void InstallWindowHooks();

}  // namespace quillet::mfc
