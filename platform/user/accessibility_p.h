// Private: how the layer's windows speak to screen readers (Qt's accessibility, AT-SPI
// on Linux). Qt types allowed; never included above the layer.
#pragma once

#include "platform/base/types.h"
#include "platform/user/oleacc.h"

class QAccessibleEvent;
class QWidget;

namespace quillet::user {

// The annotation service CoCreateInstance hands out, with one reference; null when
// memory runs out.
IAccPropServices* NewAccPropServices();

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

}  // namespace quillet::user
