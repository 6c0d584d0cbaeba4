// Private: the window classes. What each class implements for its windows, and making
// a window of a class. Qt types allowed; never included above the layer.
#pragma once

#include <QtCore/QRect>
#include <QtWidgets/QWidget>

#include <memory>
#include <string>

#include "platform/base/types.h"

namespace quillet::user {

class ControlState;
struct WindowRecord;

// What each window class implements: its widget and its default processing.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    virtual QWidget* Widget() = 0;
    // The window's handle, given once it is registered, and read back (it outlives
    // the window: Lookup tells whether the window still lives).
    virtual void Bind(HWND hwnd) = 0;
    virtual HWND Handle() const = 0;
    // Sizes the widget (SetWindowPos): a class whose windows the user cannot size
    // keeps them fixed at the new size.
    virtual void SetSize(const QSize& size) { Widget()->resize(size); }
    // The class's default processing of a message (the control's built-in behaviour).
    virtual LRESULT ClassProc(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
    // Styles changed through SetWindowLong: bring the widget in line.
    virtual void StyleChanged(DWORD oldStyle, DWORD oldExStyle) { (void)oldStyle, (void)oldExStyle; }
    // The window was invalidated (Qt-drawn classes refresh their colours).
    virtual void Invalidated() {}
    // Whether the widget is inside one of its own event handlers (then it must not be
    // deleted at once).
    virtual bool Busy() const = 0;
    // The part of the control that other threads may message in place, if any.
    virtual std::shared_ptr<ControlState> State() { return nullptr; }
};

// Window classes (their widgets, made for a parent widget; style as created).
WindowHost* NewDialogHost();
WindowHost* NewButtonHost(QWidget* parent);
WindowHost* NewStaticHost(QWidget* parent);
WindowHost* NewEditHost(QWidget* parent, DWORD style);
WindowHost* NewProgressHost(QWidget* parent);
// Applies WS_VISIBLE and WS_DISABLED to the widget.
void ApplyCommonStyle(WindowRecord* rec);

// Creation of control windows (also used by tests that build windows directly).
HWND CreateControl(const std::u16string& className, const std::u16string& text, DWORD style, DWORD exStyle,
                   const QRect& pixels, HWND parent, int id);

}  // namespace quillet::user
