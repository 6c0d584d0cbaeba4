// Private: the platform's start-up steps that must run before any widget or QFont
// exists (the program's entry point and the test main call them).
#pragma once

namespace quillet::user {

// Maps the design's font names ("MS Shell Dlg", "Courier New", ...) to installed
// fonts, with a CJK fallback so the Chinese texts render as glyphs.
void InstallFontSubstitutions();

}  // namespace quillet::user
