// Private: the platform's start-up steps that must run before any widget or QFont
// exists (the program's entry point and the test main call them).
#pragma once

namespace quillet::user {

// Everything below, in order; call it before the application object is created.
void PrepareApplication();

// Maps the design's font names ("MS Shell Dlg", "Courier New", ...) to installed
// fonts, with a CJK fallback so the Chinese texts render as glyphs.
void InstallFontSubstitutions();

// Names the program by the id of its launcher entry. Qt's Wayland plugin sends this as
// each window's app id and sends no window icon, so without it a Wayland desktop can't
// tie the window to the entry and shows a generic icon.
void SetDesktopEntryName();

}  // namespace quillet::user
