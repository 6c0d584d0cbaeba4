// Private: the platform's start-up steps around the making of the Qt application object
// (the program's entry point, the test main and the benchmarks' mains call them).
#pragma once

namespace quillet::user {

// The three steps below, in order; call it before the application object is created.
void PrepareApplication();

// Maps the design's font names ("MS Shell Dlg", "Courier New", ...) to installed
// fonts, with a CJK fallback so the Chinese texts render as glyphs.
void InstallFontSubstitutions();

// Names the program by the id of its launcher entry. Qt's Wayland plugin sends this as
// each window's app id and sends no window icon, so without it a Wayland desktop can't
// tie the window to the entry and shows a generic icon.
void SetDesktopEntryName();

// Makes an exit() that comes while the application object exists (Qt's, when the
// connection to the display breaks) end the process at once with the status it was
// given, destroying nothing a running worker may still use. Call it on the thread that
// creates the application object.
void EndAtOnceWhenTheDisplayGoes();

// Right after the application object is made, before the first window: installs Qt's
// translations for the user's language, so that Qt's texts and the layer's own follow it.
void StartApplication();

}  // namespace quillet::user
