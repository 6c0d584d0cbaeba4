// Private: how the layer's windows speak to screen readers (Qt's accessibility, AT-SPI
// on Linux), and the layer's own texts in the user's language. Qt types allowed; never
// included above the layer.
#pragma once

#include <QtCore/QString>

#include "platform/base/types.h"

class QAccessibleEvent;
class QWidget;

namespace quillet::user {

// Installs, once, the accessibility interfaces of the layer's window classes and the
// translations of the layer's own texts. Runs before the first window is made.
void StartDesktopServices();

// Gives a new window of the layer's classes its accessibility interface (edits keep
// Qt's own). Runs right after the window is registered.
void MakeAccessible(HWND hwnd);

// A progress bar's position changed: screen readers hear of it, at most a few times a
// second, with the position it has then.
void ProgressValueChanged(QWidget* bar);
// A window's text changed: its accessible name (and that of a control it labels).
void WindowTextChanged(HWND hwnd);
// Names the dialog's unnamed edits after the static text that stands before each on
// its line, as a label names the field beside it.
void NameFieldsByLabels(HWND dialog);

// Hands every accessibility event the layer raises to `observer` too, and raises them
// even when no screen reader listens (null: only to Qt, only when one listens). For
// tests: offscreen there is no accessibility bus to listen on.
using AccessibilityObserver = void (*)(QAccessibleEvent* event);
void ObserveAccessibilityEvents(AccessibilityObserver observer);

// The layer's own texts in the user's language, from the translations Qt ships for
// its own widgets (context and source text as Qt's sources give them); the source
// text where there is no translation.
QString LayerText(const char* context, const char* source);

}  // namespace quillet::user
